#pragma once

#include "core/CRefCounted.h"
#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "script/runtime/CScriptList.h"

#include <cstdint>

class CScriptNative;
class CScriptCommandDecl;
class CScriptEventDecl;

// A type of the script interface: a basic type, a script class with its parent chain and its lists of natives,
// commands and events, or an array type. Every script value is one 32-bit word.
class CScriptClass : public CRefCounted
{
public:
    enum Kind : int32_t
    {
        KindClass = 0,
        KindInt = 1,
        KindString = 2,
        KindVoid = 3,
        KindArray = 5
    };

    explicit CScriptClass(int32_t kind) : m_kind(kind) {}
    CScriptClass(const char* name, int32_t kind) : m_kind(kind), m_name(name) {}
    // An array type of the element type (held by reference).
    CScriptClass(const char* name, CScriptClass* element);
    ~CScriptClass() override;

    // Holds the new parent and releases the old one; answers this class, so that calls can be chained.
    CScriptClass* SetParent(CScriptClass* parent);
    void SetClassId(int32_t id) { m_classId = id; }
    // Each appends to its list, taking over the caller's reference, and answers this class.
    CScriptClass* AddNative(CScriptNative* native);
    CScriptClass* AddCommand(CScriptCommandDecl* command);
    CScriptClass* AddEvent(CScriptEventDecl* event);
    // Releases the lists, then clears the parent chain the same way and drops the parent: the references between
    // classes, natives and declarations no longer hold one another alive.
    void Clear();

    int32_t GetKind() const { return m_kind; }
    int32_t GetWidth() const { return m_width; }
    const CStr& GetName() const { return m_name; }
    CScriptClass* GetParent() const { return m_parent.Get(); }
    CScriptClass* GetElementType() const { return m_element.Get(); }
    int32_t GetClassId() const { return m_classId; }

    int32_t GetNativeCount() const;
    CScriptNative* GetNative(int32_t position) const;
    // Commands and events by number, counted through the ancestors, root first; null past the last.
    int32_t GetCommandCount() const;
    CScriptCommandDecl* GetCommand(int32_t number) const;
    int32_t GetEventCount() const;
    CScriptEventDecl* GetEvent(int32_t number) const;
    // Only this class's own declarations.
    int32_t GetOwnCommandCount() const;
    int32_t GetOwnEventCount() const;

private:
    static CScriptList* Append(CRefCountedPtr<CScriptList>& list, CRefCounted* element);

    int32_t m_kind;
    int32_t m_width = 4;
    CStr m_name;
    CRefCountedPtr<CScriptList> m_natives;
    CRefCountedPtr<CScriptList> m_events;
    CRefCountedPtr<CScriptList> m_commands;
    CRefCountedPtr<CScriptClass> m_parent;
    CRefCountedPtr<CScriptClass> m_element;
    int32_t m_classId = -1;
};
