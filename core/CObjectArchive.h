#pragma once

#include "core/CStream.h"
#include "core/TFlatIdMap.h"

#include <cstdint>
#include <vector>

class CClassFactory;
class CSerializable;

// A buffered stream laid over an inner stream that writes and reads graphs of objects. Each object reached
// through a reference is defined once, where it is first referenced (identity, class id, its own data); every
// later reference writes the identity alone, so shared objects and cycles read back as they were written.
//
// Identities are numbers from 1 given in the order objects are first written, so the same graph always gives
// the same bytes; 0 is the null reference. Identities mean something only inside the archive that wrote them.
class CObjectArchive : public CStream
{
public:
    // Definitions nested deeper than this, or using more stack than this below the outermost one, fail the archive
    // (state 2) instead of exhausting the stack. Threads that read or write archives need a larger stack.
    static constexpr int32_t MaxNestingDepth = 4096;
    static constexpr uintptr_t MaxNestingStack = 2 * 1024 * 1024;

    CObjectArchive();
    // Takes ownership of an open inner stream and opens the archive in its mode; test the state afterwards.
    explicit CObjectArchive(CStream* inner);
    ~CObjectArchive() override;
    CObjectArchive(const CObjectArchive&) = delete;
    CObjectArchive& operator=(const CObjectArchive&) = delete;

    // The same as the constructor, on an archive made empty; 0 when opening fails (the stream is still owned).
    int Attach(CStream* inner);
    // Flushes and closes the archive's own layer, then closes and deletes the inner stream; 0 when the archive was
    // open and bytes could not be written or the stream was already in error.
    int Close() override;

    // Creates the objects read from this archive; without one, the default factory of the program.
    void SetClassFactory(const CClassFactory* factory) { m_factory = factory; }
    // A saved game: the objects' stored reference counts leave out the references of the tables that the load
    // enters them in again (the network numbers), so that a loaded object is not held once more than its holders.
    void SetSavedGame(bool savedGame) { m_savedGame = savedGame; }
    bool IsSavedGame() const { return m_savedGame; }

    // Writes a reference and, the first time, the object's definition; a failure leaves state 2.
    virtual void WriteObjectRef(CSerializable* object);
    // Whether the object's definition is in the archive already (a reference to it writes its identity alone).
    bool IsWritten(const CSerializable* object) { return object != nullptr && m_written.Find(object) != nullptr; }
    // A hint that object's reference is written soon: starts bringing its table entry and its first bytes into the
    // cache. Changes nothing.
    void PrefetchObjectRef(const CSerializable* object) const
    {
        m_written.Prefetch(object);
        __builtin_prefetch(object);
    }
    // Reads a link (an owner, a platoon, a holder): the object, or null (null reference, failed stream, unknown
    // class, failed load). A link holds no reference of its own.
    virtual void ReadObjectRef(CSerializable*& object);
    // Reads a counted reference: the same, for a reader that keeps one reference to the object. An object carries
    // the count it was saved with, and that count covers its counted holders; a damaged file may store less than
    // the holders that read it here, which would free the object while it is still held. Every counted read of an
    // object is counted, and a stored count below that number is raised to it (with a trace line): such a file may
    // leak an object, never leave a holder pointing at a freed one.
    virtual void ReadCountedObjectRef(CSerializable*& object);
    // Reads a reference as an element of a list of counted references (the lists' loaders call it). A list keeps
    // the reference it reads, so here it is a counted read: a damaged file whose stored count leaves out the list
    // cannot free the object under it when another holder lets go. Archives that count their holders themselves take
    // the element's reference here.
    virtual void ReadElementRef(CSerializable*& object) { CObjectArchive::ReadCountedObjectRef(object); }

    // Reads a reference that must be of type T (or null); an object of another class fails the archive (state 2).
    template <class T>
    void ReadTypedObjectRef(T*& object)
    {
        CSerializable* read = nullptr;
        ReadObjectRef(read);
        object = dynamic_cast<T*>(read);
        if (read && !object)
            RefuseWrongClass(read);
    }

    // ReadCountedObjectRef for a reference that must be of type T (or null), failing the archive like
    // ReadTypedObjectRef.
    template <class T>
    void ReadTypedCountedRef(T*& object)
    {
        CSerializable* read = nullptr;
        ReadCountedObjectRef(read);
        object = dynamic_cast<T*>(read);
        if (read && !object)
            RefuseWrongClass(read);
    }

    // True when the last ReadObjectRef created its object (its definition came here), false for a reference back
    // to an object read before, a null reference or a failure.
    bool LastReadDefinedObject() const { return m_lastReadDefined; }
    // Gives back an object this archive read that its reader refuses (another class than it expects), by the
    // rule of the archive's class factory.
    void ReleaseReadObject(CSerializable* object);
    // Fails the archive for a reference of the wrong class; an object this read defined has no other holder and
    // is released like one whose load failed.
    void RefuseWrongClass(CSerializable* read);
    // Gives back an object the last read made that its reader refuses without failing the archive: later references
    // to its identity read as null. An object read before stays with whoever read it first.
    void DropLastReadObject(CSerializable* read);
    // Releases an object this archive made under identity and refused, when the archive closes.
    void ReleaseRefusedObject(CSerializable* object, uint32_t identity);
    // Takes back a counted reference its reader does not keep (an object of another class than it expects) without
    // failing the archive: the object stays in the table, so later references to its identity read alike, and the
    // reference is given back when the archive closes, once no reading can resolve to the object any more.
    void GiveBackCountedRead(CSerializable* read);

    // Writes the class id and the object's data; 0 when the class is not registered or the object's Save fails.
    virtual int32_t WriteNewObject(CSerializable* object);
    // Creates an object of the class id that follows and loads it; 0 (object null) on any failure.
    virtual int32_t ReadNewObject(uint32_t identity, CSerializable*& object);

protected:
    // Guards the nesting of definitions (see MaxNestingDepth): false, the archive failed, when it is too deep;
    // otherwise a LeaveDefinition must follow.
    bool EnterDefinition();
    void LeaveDefinition() { --m_depth; }
    // The factory that creates the objects read (SetClassFactory's, else the program's default).
    const CClassFactory* GetClassFactory() const { return Factory(); }

    int RawRead(void* buffer, int32_t& count, int32_t position) override;
    int RawWrite(const void* buffer, int32_t& count, int32_t position) override;
    int RawFlush() override;

private:
    void TakeInnerModeAndState();
    const CClassFactory* Factory() const;

    CStream* m_inner = nullptr;
    const CClassFactory* m_factory = nullptr;
    bool m_savedGame = false;
    TFlatIdMap<const CSerializable*, uint32_t> m_written;
    // The entry of an identity read (an object whose load failed stays with a null entry and never resolves again),
    // or null when none was read.
    CSerializable** FindRead(uint32_t identity);
    // Adds the entry of an identity not read before.
    void AddRead(uint32_t identity, CSerializable* object)
    {
        if (identity == m_readInOrder.size())
            m_readInOrder.push_back(object);
        else
            m_readOther.TryEmplace(identity, object);
    }

    // Identity -> object read. A writer numbers its objects 1, 2, 3 ... in the order it defines them, so the
    // definitions of a sound file come in that order and their entries are kept by index: entry i of
    // m_readInOrder is identity i, and each definition of the next identity appends one. Any other identity a
    // damaged file defines goes into m_readOther; no identity is ever in both (one in m_readOther is found there
    // before it could be defined again).
    std::vector<CSerializable*> m_readInOrder{nullptr};
    TFlatIdMap<uint32_t, CSerializable*> m_readOther;
    // Identity -> the number of counted reads that resolved to its object.
    TFlatIdMap<uint32_t, int32_t> m_countedReads;
    // Identity -> the number of references of any kind that resolved to its object after its definition.
    TFlatIdMap<uint32_t, int32_t> m_resolved;
    // Counted references taken back from their readers, given back at Close.
    std::vector<CSerializable*> m_givenBack;
    // Objects made and refused, released at Close.
    std::vector<CSerializable*> m_refused;
    uint32_t m_lastReadIdentity = 0;
    uint32_t m_lastIdentity = 0;
    int32_t m_depth = 0;
    bool m_lastReadDefined = false;
    uintptr_t m_stackTop = 0;
};
