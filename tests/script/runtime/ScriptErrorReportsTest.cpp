/*
 * Checks the exact text of script error reports by catching them in a sink and comparing whole
 * strings. The fixture empties a global list and installs the sink, each report call appends its
 * text to that list, and the destructor removes the sink again. Objects appear in the text as
 * their script handles in eight hexadecimal digits, so the first test hands out handles before it
 * reports anything.
 */
#include "script/runtime/ScriptErrorReports.h"

#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace script_error_reports_test
{

std::vector<std::string> g_errorReports;
void CaptureErrorReport(const char* text)
{
    g_errorReports.emplace_back(text);
}

// The reference methods are empty because the targets live on the stack and must not be deleted
// through a release.
class Target : public CScriptHandleTarget
{
public:
    uint32_t GetScriptClassId() const override { return 1; }
    void AddScriptReference() override {}
    void ReleaseScriptReference() override {}
};

class ScriptErrorReports : public ::testing::Test
{
protected:
    ScriptErrorReports()
    {
        g_errorReports.clear();
        SetScriptReportSink(&CaptureErrorReport);
    }
    ~ScriptErrorReports() override { SetScriptReportSink(nullptr); }

    // Takes the one report made since the last call and empties the list, so each case is judged
    // on its own text. With no report the expectation fails and an empty string comes back, since
    // back() on an empty vector is undefined.
    std::string Only()
    {
        EXPECT_EQ(g_errorReports.size(), 1u);
        std::string text = g_errorReports.empty() ? std::string() : g_errorReports.back();
        g_errorReports.clear();
        return text;
    }
};

TEST_F(ScriptErrorReports, EveryShapePrintsObjectNameAndArguments)
{
    CScriptHandles handles;
    Target unit;
    Target other;
    // Called for its side effect: the report functions receive no handle table, so the object must
    // already carry its handle. The order fixes the numbers in the expected texts.
    handles.HandleOf(&unit);  // 80000000
    handles.HandleOf(&other); // 80000001
    const Target* u = &unit;
    const Target* o = &other;
    struct Case
    {
        std::function<void()> report;
        const char* expected;
    };
    // Strings print in single quotes and a null string as '(null)', while a null name prints as
    // (null) without quotes. A null object prints as 00000000, both as the receiver and as an
    // argument. The PIII shape prints its object argument and leaves out the three integers.
    const std::vector<Case> cases = {
        {[] { ReportScriptError0("GetMoney", nullptr); }, "\nError in script -> (00000000)->GetMoney()"},
        {[u] { ReportScriptError("F", u, -1); }, "\nError in script -> (80000000)->F(-1)"},
        {[u] { ReportScriptError2("F", u, 1, 2); }, "\nError in script -> (80000000)->F(1,2)"},
        {[u] { ReportScriptError3("F", u, 1, 2, 3); }, "\nError in script -> (80000000)->F(1,2,3)"},
        {[u] { ReportScriptError4("F", u, 1, 2, 3, 4); }, "\nError in script -> (80000000)->F(1,2,3,4)"},
        {[u] { ReportScriptError5("F", u, 1, 2, 3, 4, 5); }, "\nError in script -> (80000000)->F(1,2,3,4,5)"},
        {[u] { ReportScriptError6("F", u, 1, 2, 3, 4, 5, 6); }, "\nError in script -> (80000000)->F(1,2,3,4,5,6)"},
        {[u] { ReportScriptError7("F", u, 1, 2, 3, 4, 5, 6, 7); },
         "\nError in script -> (80000000)->F(1,2,3,4,5,6,7)"},
        {[u] { ReportScriptError8("F", u, 1, 2, 3, 4, 5, 6, 7, 8); },
         "\nError in script -> (80000000)->F(1,2,3,4,5,6,7,8)"},
        {[u] { ReportScriptError9("F", u, 1, 2, 3, 4, 5, 6, 7, 8, 9); },
         "\nError in script -> (80000000)->F(1,2,3,4,5,6,7,8,9)"},
        {[u] { ReportScriptErrorS("F", u, "abc"); }, "\nError in script -> (80000000)->F('abc')"},
        {[u] { ReportScriptErrorS("F", u, nullptr); }, "\nError in script -> (80000000)->F('(null)')"},
        {[u] { ReportScriptErrorIS("F", u, 7, "x"); }, "\nError in script -> (80000000)->F(7,'x')"},
        {[u] { ReportScriptErrorSI("F", u, "x", 7); }, "\nError in script -> (80000000)->F('x',7)"},
        {[u] { ReportScriptErrorSIIIII("F", u, "x", 1, 2, 3, 4, 5); },
         "\nError in script -> (80000000)->F('x',1,2,3,4,5)"},
        {[u, o] { ReportScriptErrorP("F", u, o); }, "\nError in script -> (80000000)->F(80000001)"},
        {[u, o] { ReportScriptErrorPIII("F", u, o, 1, 2, 3); }, "\nError in script -> (80000000)->F(80000001)"},
        {[u, o] { ReportScriptErrorPP("F", u, o, nullptr); }, "\nError in script -> (80000000)->F(80000001,00000000)"},
        {[] { ReportScriptError0("CreateDepot - bad place", nullptr); },
         "\nError in script -> (00000000)->CreateDepot - bad place()"},
        {[] { ReportScriptError0(nullptr, nullptr); }, "\nError in script -> (00000000)->(null)()"},
    };
    for (const Case& c : cases)
    {
        c.report();
        EXPECT_EQ(Only(), c.expected);
    }
}

TEST_F(ScriptErrorReports, LongReportIsCutAndNoSinkWritesNothing)
{
    // The limit applies to the whole text, not to the name: the 32 characters in front of the
    // name, newline included, count towards the 4095.
    const std::string name(5000, 'n');
    ReportScriptError0(name.c_str(), nullptr);
    EXPECT_EQ(Only().size(), 4095u);

    // The call above has emptied the list, so anything found in it afterwards would come from the
    // report made without a sink.
    SetScriptReportSink(nullptr);
    ReportScriptError0("GetMoney", nullptr);
    EXPECT_TRUE(g_errorReports.empty());
}

} // namespace script_error_reports_test
