#pragma once

#include <cstdint>

class CScriptHandleTarget;

// What a native prints when a script passes it something it cannot use: one member per shape of argument list, so
// that every report reads "Error in script -> (object)->Name(arguments)" on a row of its own. Objects print as
// their script handle in eight hexadecimal digits (a null object as 00000000), a null text as "(null)". The text
// goes to the script report channel only.
void ReportScriptError0(const char* name, const CScriptHandleTarget* object);
void ReportScriptError(const char* name, const CScriptHandleTarget* object, int32_t a);
void ReportScriptError2(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b);
void ReportScriptError3(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c);
void ReportScriptError4(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d);
void ReportScriptError5(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t e);
void ReportScriptError6(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t e, int32_t f);
void ReportScriptError7(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t e, int32_t f, int32_t g);
void ReportScriptError8(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t e, int32_t f, int32_t g, int32_t h);
void ReportScriptError9(const char* name, const CScriptHandleTarget* object, int32_t a, int32_t b, int32_t c,
                        int32_t d, int32_t e, int32_t f, int32_t g, int32_t h, int32_t i);
void ReportScriptErrorS(const char* name, const CScriptHandleTarget* object, const char* s);
void ReportScriptErrorIS(const char* name, const CScriptHandleTarget* object, int32_t a, const char* s);
void ReportScriptErrorSI(const char* name, const CScriptHandleTarget* object, const char* s, int32_t a);
void ReportScriptErrorSIIIII(const char* name, const CScriptHandleTarget* object, const char* s, int32_t a, int32_t b,
                             int32_t c, int32_t d, int32_t e);
void ReportScriptErrorP(const char* name, const CScriptHandleTarget* object, const CScriptHandleTarget* p);
// Shows only the object argument; the three numbers are taken and not printed.
void ReportScriptErrorPIII(const char* name, const CScriptHandleTarget* object, const CScriptHandleTarget* p, int32_t a,
                           int32_t b, int32_t c);
void ReportScriptErrorPP(const char* name, const CScriptHandleTarget* object, const CScriptHandleTarget* p,
                         const CScriptHandleTarget* q);
