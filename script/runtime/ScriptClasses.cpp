/*
 * Builds the script classes and their natives from static tables, in a fixed order, because a
 * native's table index follows from when it is constructed. Registration first expands the tables
 * into one native list per class, then creates the classes, runs the builders and the array step,
 * and adds a few entries of its own. What must outlive it goes into the process-wide TypeSystem,
 * which the lookup functions at the end read. Registration has to run before they find anything,
 * and the release empties the class list again.
 */
#include "script/runtime/ScriptClasses.h"

#include "core/CRefCountedPtr.h"
#include "core/TraceLog.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptClass.h"
#include "script/runtime/CScriptDeclaration.h"
#include "script/runtime/CScriptNative.h"
#include "script/runtime/ScriptNativeCount.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// One native written out in full: its place in the list of its class, and the table index that
// Construct expects it to take.
struct NativeRow
{
    const char* className;
    int32_t position;
    int32_t index;
    const char* name;
    const char* parameters;
    const char* result;
    int32_t callKind;
    int32_t variableFlag;
    int32_t tagFlag;
    const char* group;
};

// A run of kFamilySize consecutive places that share a name and differ in their parameters, which
// FamilyParameters derives from the head and the member number.
struct NativeFamily
{
    const char* className;
    int32_t firstPosition;
    const char* name;
    const char* head;
    int32_t callKind;
    int32_t tagFlag;
    const char* group;
};

// Repeats count places of one class's list in another class. A nonzero unitToObject replaces
// ScriptUnit parameters with ScriptGameObject, and the copies take the tagFlag given here instead
// of that of their source.
struct NativeCopy
{
    const char* className;
    int32_t firstPosition;
    const char* sourceClass;
    int32_t sourcePosition;
    int32_t count;
    int32_t unitToObject;
    int32_t tagFlag;
};

// A run of commands or events with the same signature. Both first and last are included, so 3 to 5
// stands for three declarations.
struct DeclarationRow
{
    const char* className;
    bool event;
    int32_t first;
    int32_t last;
    const char* result;
    const char* parameters;
};

#include "script/runtime/NativeRegistrations.inc"

// The number of int and string patterns of length 1 to 6: 2 + 4 + 8 + 16 + 32 + 64 = 126.
constexpr int32_t kFamilySize = 126;
// The natives and events the registration adds itself after the class builders start at this index.
constexpr int32_t kOwnEntriesFirstIndex = 2478;
// Serves twice: as the class name under which the tables file the natives of arrays, and as the
// type name that stands for the array itself in their signatures.
constexpr const char* kArrayTemplate = "T[]";

// What one place of a class's native list holds.
struct NativeSpec
{
    bool present = false;
    std::string name;
    std::string parameters;
    std::string result;
    int32_t callKind = 0;
    int32_t variableFlag = 0;
    int32_t tagFlag = 0;
    std::string group;
    int32_t index = -1; // the index the tables give it, -1 when a rule made it
};

// The class builders in their fixed order: class, parent, natives the builder constructs.
struct Builder
{
    const char* className;
    const char* parent;
    int32_t count;
};
// Each parent stands before its children, so the ancestors of a class are complete when its own
// builder runs. The order and the counts also decide the native indices, so a change here shifts
// the natives that follow.
constexpr Builder kBuilders[] = {{"ScriptRoot", nullptr, 28},
                                 {"ScriptCommandTarget", "ScriptRoot", 4},
                                 {"ScriptGameObject", "ScriptCommandTarget", 301},
                                 {"Class1", "ScriptGameObject", 3},
                                 {"Class2", "Class1", 3},
                                 {"Class3", "Class1", 28},
                                 {"Class4", "Class1", 22},
                                 {"Class5", "Class3", 19},
                                 {"ScriptUnit", "ScriptGameObject", 240},
                                 {"Class7", "ScriptGameObject", 192},
                                 {"ScriptPlatoon", "ScriptCommandTarget", 228},
                                 {"ScriptGlobal", "ScriptRoot", 197},
                                 {"ScriptPlayer", "ScriptRoot", 453},
                                 {"ScriptMission", "ScriptGlobal", 494},
                                 {"ScriptCampaign", "ScriptGlobal", 176},
                                 {"Class12", "ScriptCampaign", 0}};

// The classes in the order they are created, and the array types with their element types.
constexpr const char* kClassNames[] = {
    "ScriptGameObject", "ScriptCommandTarget", "Class1", "Class2",        "Class3",       "Class4",
    "Class5",           "ScriptUnit",          "Class7", "ScriptPlatoon", "ScriptGlobal", "ScriptMission",
    "ScriptPlayer",     "ScriptCampaign",      "Class12"};
// The place in this array is the class id that Run assigns. ScriptRoot, ScriptCommandTarget and
// ScriptGlobal are left out: they get no id and are reached as ancestors.
constexpr const char* kClassesById[] = {"ScriptGameObject", "Class1",         "Class2", "Class3",        "Class4",
                                        "Class5",           "ScriptUnit",     "Class7", "ScriptPlatoon", "ScriptPlayer",
                                        "ScriptMission",    "ScriptCampaign", "Class12"};
struct ArrayType
{
    const char* name;
    const char* element;
};
constexpr ArrayType kArrayTypes[] = {{"int[]", "int"},
                                     {"ScriptGameObject[]", "ScriptGameObject"},
                                     {"ScriptUnit[]", "ScriptUnit"},
                                     {"Class7[]", "Class7"},
                                     {"ScriptPlatoon[]", "ScriptPlatoon"}};

// The process-wide objects: the class list, and the int and string types, held until the end of the process. A
// program that ends without the release still frees the classes: clearing them breaks their cycles.
struct TypeSystem
{
    ~TypeSystem()
    {
        for (CScriptClass* type : classList)
        {
            type->Clear();
        }
    }

    CReleaseArray<CScriptClass> classList;
    CRefCountedPtr<CScriptClass> intType;
    CRefCountedPtr<CScriptClass> stringType;
};

// The function-local static is created on first use, so callers don't depend on the initialisation
// order of other globals.
TypeSystem& Types()
{
    static TypeSystem types;
    return types;
}

// Splits at commas without trimming, so the tables must not put spaces between types. An empty
// list gives no names, and a trailing comma adds no empty one.
std::vector<std::string> SplitTypes(const std::string& list)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start < list.size())
    {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
        {
            end = list.size();
        }
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The parameters of family member m: the head, then k further ones read from the bits of its pattern.
std::string FamilyParameters(const char* head, int32_t member)
{
    // Finds the pattern length k. Members 0 and 1 have k = 1, members 2 to 5 have k = 2, members 6
    // to 13 have k = 3, since the shorter patterns before length k number 2^k - 2.
    int32_t k = 1;
    while (member >= (1 << (k + 1)) - 2)
    {
        ++k;
    }
    // The rest is the member's number among the patterns of length k, read from the highest bit
    // down. Member 4 has k = 2 and pattern 4 - 2 = 2, binary 10, which appends ",string,int".
    const int32_t pattern = member - ((1 << k) - 2);
    std::string parameters = head;
    for (int32_t i = 0; i < k; ++i)
    {
        parameters += ((pattern >> (k - 1 - i)) & 1) != 0 ? ",string" : ",int";
    }
    return parameters;
}

// The working state of one registration run, discarded when it ends. CollectLists has to fill
// m_lists and m_arrayTemplate before a builder reads them, and a type has to be in m_types before
// a signature can name it.
class Registration
{
public:
    void Run();

private:
    CScriptClass* Type(const std::string& name) const;
    void AddClass(const char* name, CScriptClass* type);
    void CollectLists();
    CScriptNative* Construct(CScriptClass* owner, const NativeSpec& spec, const char* arrayType = nullptr,
                             const char* element = nullptr);
    void RunBuilder(const Builder& builder);
    void AddDeclarations(CScriptClass* owner);
    void RunArrayStep();
    void RunOwnEntries();

    std::map<std::string, CRefCountedPtr<CScriptClass>> m_types;
    std::map<std::string, std::vector<NativeSpec>> m_lists;
    std::vector<NativeSpec> m_arrayTemplate;
};

// The pointer is borrowed from m_types, so a caller that keeps it beyond the run needs a reference
// of its own. An unknown name is traced and gives null.
CScriptClass* Registration::Type(const std::string& name) const
{
    const auto found = m_types.find(name);
    if (found == m_types.end())
    {
        TraceLog("Script classes: unknown type %s\n", name.c_str());
        return nullptr;
    }
    return found->second.Get();
}

// Takes over the reference that the new object starts with, so callers pass a fresh object and
// don't release it.
void Registration::AddClass(const char* name, CScriptClass* type)
{
    m_types[name].Adopt(type);
}

void Registration::CollectLists()
{
    // Grows the list as needed, so rows may come in any order and gaps stay marked as not present.
    // The returned reference is valid until the same list grows again.
    auto place = [this](const std::string& className, int32_t position) -> NativeSpec&
    {
        std::vector<NativeSpec>& list = className == kArrayTemplate ? m_arrayTemplate : m_lists[className];
        if (static_cast<int32_t>(list.size()) <= position)
        {
            list.resize(static_cast<size_t>(position) + 1);
        }
        return list[static_cast<size_t>(position)];
    };
    for (const NativeRow& row : kNativeRows)
    {
        NativeSpec& spec = place(row.className, row.position);
        spec = {true,        row.name,  row.parameters, row.result, row.callKind, row.variableFlag,
                row.tagFlag, row.group, row.index};
    }
    for (const NativeFamily& family : kNativeFamilies)
    {
        for (int32_t member = 0; member < kFamilySize; ++member)
        {
            NativeSpec& spec = place(family.className, family.firstPosition + member);
            spec = {true,           family.name,     FamilyParameters(family.head, member),
                    "void",         family.callKind, 0,
                    family.tagFlag, family.group,    -1};
        }
    }
    // Copies come after the rows and families so that they can draw on both. A copy whose source
    // is itself a copy depends on the order of this table.
    for (const NativeCopy& copy : kNativeCopies)
    {
        for (int32_t i = 0; i < copy.count; ++i)
        {
            // Taken by value: the edits below must not reach the source, and placing the copy may
            // resize the list that holds it.
            NativeSpec spec = place(copy.sourceClass, copy.sourcePosition + i);
            // Just whole type names are replaced, so "int,ScriptUnit" becomes
            // "int,ScriptGameObject" while "ScriptUnit[]" stays. The result type is not touched.
            if (copy.unitToObject != 0)
            {
                std::string parameters;
                for (const std::string& type : SplitTypes(spec.parameters))
                {
                    parameters += (parameters.empty() ? "" : ",") + (type == "ScriptUnit" ? "ScriptGameObject" : type);
                }
                spec.parameters = parameters;
            }
            spec.tagFlag = copy.tagFlag;
            // The index belongs to the source native; -1 keeps Construct from comparing the copy
            // against it.
            spec.index = -1;
            place(copy.className, copy.firstPosition + i) = spec;
        }
    }
}

CScriptNative* Registration::Construct(CScriptClass* owner, const NativeSpec& spec, const char* arrayType,
                                       const char* element)
{
    // Within the array step "T[]" means the array type being built and "E" its element type, so
    // for "ScriptUnit[]" they resolve to that array and to ScriptUnit. Other names are looked up
    // as they stand.
    auto resolve = [&](const std::string& name) -> CScriptClass*
    {
        if (arrayType != nullptr && name == kArrayTemplate)
        {
            return Type(arrayType);
        }
        if (element != nullptr && name == "E")
        {
            return Type(element);
        }
        return Type(name);
    };
    CPtrArray<CScriptClass> parameters;
    for (const std::string& name : SplitTypes(spec.parameters))
    {
        parameters.Add(resolve(name));
    }
    CScriptNative::Description description;
    description.owner = owner;
    description.name = spec.name.c_str();
    description.callKind = spec.callKind;
    description.variableFlag = spec.variableFlag;
    description.typeOperation = spec.group == "type";
    description.group = spec.group.c_str();
    // Read before the construction, so the trace below can show how full the table was at that
    // moment.
    const int32_t expected = CNativeTable::Instance().GetCount();
    auto* native = new CScriptNative(description, resolve(spec.result), parameters);
    if (spec.tagFlag != 0)
    {
        native->SetTag();
    }
    // A mismatch is traced and the native kept. Array natives are exempt because one template
    // serves five types, and a single index could not fit them all.
    if (spec.index >= 0 && arrayType == nullptr && native->GetIndex() != spec.index)
    {
        TraceLog("Script classes: %s.%s took index %d instead of %d (table count %d)\n", owner->GetName().c_str(),
                 spec.name.c_str(), native->GetIndex(), spec.index, expected);
    }
    return native;
}

void Registration::AddDeclarations(CScriptClass* owner)
{
    const std::string name = owner->GetName().c_str();
    // Commands are added in the first pass and events in the second, however the two are mixed in
    // the table.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool events = pass == 1;
        for (const DeclarationRow& row : kDeclarationRows)
        {
            if (row.event != events || name != row.className)
            {
                continue;
            }
            CPtrArray<CScriptClass> parameters;
            for (const std::string& type : SplitTypes(row.parameters))
            {
                parameters.Add(Type(type));
            }
            // Rows come in number order; a class's own numbers start after its ancestors'.
            for (int32_t number = row.first; number <= row.last; ++number)
            {
                if (events)
                {
                    // Each number gets a declaration object of its own, even where a whole run
                    // shares one signature.
                    owner->AddEvent(new CScriptEventDecl("", Type(row.result), parameters));
                }
                else
                {
                    owner->AddCommand(new CScriptCommandDecl("", Type(row.result), parameters));
                }
            }
        }
    }
}

void Registration::RunBuilder(const Builder& builder)
{
    CScriptClass* owner = Type(builder.className);
    // The subscript creates an empty list for a class without rows, which suits a builder with a
    // count of 0.
    const std::vector<NativeSpec>& list = m_lists[builder.className];
    // The natives are constructed from the last place of the list to the first, so the list's first native has
    // the highest index; then the declarations, the parent, and the appends in list order.
    std::vector<CScriptNative*> natives(static_cast<size_t>(builder.count), nullptr);
    for (int32_t position = builder.count - 1; position >= 0; --position)
    {
        // A gap leaves a null that the append loop skips, so the natives after it move up by one
        // position in the class.
        if (position >= static_cast<int32_t>(list.size()) || !list[static_cast<size_t>(position)].present)
        {
            TraceLog("Script classes: %s has no native at place %d\n", builder.className, position);
            continue;
        }
        natives[static_cast<size_t>(position)] = Construct(owner, list[static_cast<size_t>(position)]);
    }
    if (builder.parent != nullptr)
    {
        // The parent is linked before the declarations and natives are appended, because the
        // numbering of a class continues from its ancestors.
        owner->SetParent(Type(builder.parent));
    }
    AddDeclarations(owner);
    for (CScriptNative* native : natives)
    {
        if (native != nullptr)
        {
            owner->AddNative(native);
        }
    }
}

// Builds each array type from the shared template, in the same order as a class builder: natives
// from last to first, then the parent, then the appends in list order. The list entries follow in
// a second loop.
void Registration::RunArrayStep()
{
    CScriptClass* root = Type("ScriptRoot");
    for (const ArrayType& array : kArrayTypes)
    {
        AddClass(array.name, new CScriptClass(array.name, Type(array.element)));
        CScriptClass* owner = Type(array.name);
        std::vector<CScriptNative*> natives(m_arrayTemplate.size(), nullptr);
        // The test comes before the decrement, so the unsigned counter runs from the last place
        // down to 0 and an empty template is passed over.
        for (size_t position = m_arrayTemplate.size(); position-- > 0;)
        {
            natives[position] = Construct(owner, m_arrayTemplate[position], array.name, array.element);
        }
        owner->SetParent(root);
        for (CScriptNative* native : natives)
        {
            owner->AddNative(native);
        }
    }
    // The array types enter the class list ahead of the other classes and take positions 0 to 4.
    // The added reference belongs to the list, since the one in m_types goes away with the
    // registration.
    for (const ArrayType& array : kArrayTypes)
    {
        CScriptClass* type = Type(array.name);
        type->AddRef();
        Types().classList.Add(type);
    }
}

// What the registration adds itself after the builders, in this order: an event of the mission class; a native of
// the mission class, then that event; four natives of the game-object class, appended in list order; a native of
// the player class; a second event of the mission class.
void Registration::RunOwnEntries()
{
    CScriptClass* mission = Type("ScriptMission");
    CScriptClass* gameObject = Type("ScriptGameObject");
    CScriptClass* player = Type("ScriptPlayer");
    auto* playerLeft = new CScriptEventDecl("", Type("void"), {Type("int")});
    const std::vector<NativeSpec>& missionList = m_lists["ScriptMission"];
    const std::vector<NativeSpec>& objectList = m_lists["ScriptGameObject"];
    const std::vector<NativeSpec>& playerList = m_lists["ScriptPlayer"];
    // The places used here lie just past those of the builders: ScriptMission builds 0 to 493, so
    // 494 is its first extra, and likewise 301 to 304 for ScriptGameObject and 453 for
    // ScriptPlayer. The sizes are checked first because the subscripts below are not.
    if (missionList.size() <= 494 || objectList.size() <= 304 || playerList.size() <= 453)
    {
        TraceLog("Script classes: the registration's own natives are missing\n");
        // The event has not been handed to a class yet, so its reference is dropped here.
        playerLeft->Release();
        return;
    }
    mission->AddNative(Construct(mission, missionList[494]));
    mission->AddEvent(playerLeft);
    std::vector<CScriptNative*> objectNatives;
    // Constructed from 304 down to 301, so place 301 gets the highest index of the four. The loop
    // below walks the vector backwards and appends them as 301 to 304.
    for (size_t position = 304; position >= 301; --position)
    {
        objectNatives.push_back(Construct(gameObject, objectList[position]));
    }
    for (auto native = objectNatives.rbegin(); native != objectNatives.rend(); ++native)
    {
        gameObject->AddNative(*native);
    }
    player->AddNative(Construct(player, playerList[453]));
    mission->AddEvent(new CScriptEventDecl("", Type("void"), {Type("int"), Type("int")}));
}

void Registration::Run()
{
    // Comes before the first native is constructed, as the constructions that follow fill the
    // table.
    CNativeTable::Instance().BeginRegistration();
    CollectLists();
    TypeSystem& types = Types();
    types.intType.Adopt(new CScriptClass("int", CScriptClass::KindInt));
    types.stringType.Adopt(new CScriptClass("string", CScriptClass::KindString));
    // TypeSystem already owns the first reference, so these are plain assignments that share the
    // object and not adoptions.
    m_types["int"] = types.intType.Get();
    m_types["string"] = types.stringType.Get();
    AddClass("void", new CScriptClass("void", CScriptClass::KindVoid));
    AddClass("ScriptRoot", new CScriptClass("ScriptRoot", CScriptClass::KindClass));
    // The classes are created before the first builder runs, so a signature can name a class whose
    // builder comes later, as a ScriptGameObject native may name ScriptPlayer.
    for (const char* name : kClassNames)
    {
        AddClass(name, new CScriptClass(name, CScriptClass::KindClass));
    }
    for (const Builder& builder : kBuilders)
    {
        RunBuilder(builder);
    }
    RunArrayStep();
    // The builder counts add up to 2388, so the array step has to supply the other 90, which is 18
    // for each of the five array types.
    if (CNativeTable::Instance().GetCount() != kOwnEntriesFirstIndex)
    {
        TraceLog("Script classes: the builders made %d natives, not %d\n", CNativeTable::Instance().GetCount(),
                 kOwnEntriesFirstIndex);
    }
    RunOwnEntries();
    // The id is not the position in the class list: the five array types come first, so
    // ScriptGameObject has id 0 but position 5.
    for (int32_t id = 0; id < static_cast<int32_t>(std::size(kClassesById)); ++id)
    {
        CScriptClass* type = Type(kClassesById[id]);
        type->SetClassId(id);
        type->AddRef();
        types.classList.Add(type);
    }
    // RunOwnEntries adds 1 + 4 + 1 natives, so from a start of 2478 the table ends at 2484.
    if (CNativeTable::Instance().GetCount() != kScriptNativeCount)
    {
        TraceLog("Script classes: the native table holds %d natives, not %d\n", CNativeTable::Instance().GetCount(),
                 kScriptNativeCount);
    }
}

// Appends the type itself and then its parents up to the root. A null type adds nothing, and
// repeated calls may add the same ancestor again.
void CollectAncestors(CScriptClass* type, std::vector<CScriptClass*>& out)
{
    for (; type != nullptr; type = type->GetParent())
    {
        out.push_back(type);
    }
}

} // namespace

// A filled class list marks the registration as done, so a second call just leaves a trace.
// ReleaseScriptClasses empties the list, after which the classes can be registered again.
void RegisterScriptClasses()
{
    if (GetScriptClassCount() != 0)
    {
        TraceLog("Script classes are registered already\n");
        return;
    }
    Registration().Run();
}

// Clears each listed class while the list still holds them, which breaks the reference cycles
// between them, and then drops the list's references. The int and string types stay in TypeSystem
// until the next registration replaces them or the process ends.
void ReleaseScriptClasses()
{
    TypeSystem& types = Types();
    for (CScriptClass* type : types.classList)
    {
        type->Clear();
    }
    types.classList.RemoveAll();
}

int32_t GetScriptClassCount()
{
    return Types().classList.GetSize();
}

// The position counts the array types first and is not the class id. An index out of range gives
// null, and the pointer is borrowed from the list.
CScriptClass* GetScriptClass(int32_t i)
{
    return i >= 0 && i < GetScriptClassCount() ? Types().classList[i] : nullptr;
}

// Searches the listed classes, their ancestors and element types, then int and string, by exact
// name. Collecting ancestors is what makes unlisted classes such as ScriptRoot findable.
// Duplicates among the candidates do no harm, as the first match is returned. While no classes are
// registered even "int" gives null, and "void" is not among the candidates.
CScriptClass* FindScriptClass(const char* name)
{
    if (name == nullptr || GetScriptClassCount() == 0)
    {
        return nullptr;
    }
    std::vector<CScriptClass*> candidates;
    for (CScriptClass* type : Types().classList)
    {
        CollectAncestors(type, candidates);
        if (type->GetElementType() != nullptr)
        {
            candidates.push_back(type->GetElementType());
        }
    }
    candidates.push_back(Types().intType.Get());
    candidates.push_back(Types().stringType.Get());
    for (CScriptClass* type : candidates)
    {
        if (type != nullptr && std::strcmp(type->GetName().c_str(), name) == 0)
        {
            return type;
        }
    }
    return nullptr;
}
