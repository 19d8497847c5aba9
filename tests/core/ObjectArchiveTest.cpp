#include "core/CDynArray.h"
#include "core/CFileStream.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CObjectRefRule.h"
#include "core/CRefObject.h"
#include "tests/core/ArchiveTestClasses.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace
{

using namespace archivetest;
using Bytes = std::vector<uint8_t>;

// Little-endian 32-bit words.
Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes bytes;
    for (uint32_t word : words)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class ObjectArchiveTest : public ::testing::Test
{
protected:
    // Runs body on an archive over a memory stream opened with flags; answers the bytes and the final state.
    Bytes Write(const std::function<void(CObjectArchive&)>& body, uint32_t flags = CStream::ModeWrite,
                int32_t* state = nullptr)
    {
        uint8_t* buffer = nullptr;
        int32_t size = 0;
        {
            CObjectArchive archive(new CMemoryStream(&buffer, &size, flags));
            archive.SetClassFactory(&factory);
            EXPECT_TRUE(archive.IsGood());
            body(archive);
            const int32_t before = archive.GetState();
            archive.Close();
            if (state)
                *state = before;
            else
                EXPECT_EQ(before, CStream::StateOk);
        }
        Bytes bytes(buffer, buffer + size);
        delete[] buffer;
        return bytes;
    }

    // Runs body on an archive reading bytes; answers the archive's state at the end.
    int32_t Read(const Bytes& bytes, const std::function<void(CObjectArchive&)>& body,
                 uint32_t flags = CStream::ModeRead)
    {
        int32_t size = static_cast<int32_t>(bytes.size());
        uint8_t* buffer = new uint8_t[bytes.size() + 1];
        std::memcpy(buffer, bytes.data(), bytes.size());
        int32_t state = 0;
        {
            CObjectArchive archive(new CMemoryStream(&buffer, &size, flags));
            archive.SetClassFactory(&factory);
            body(archive);
            state = archive.GetState();
        }
        delete[] buffer;
        return state;
    }

    TestFactory factory;
    Leaf sentinel; // stands for "not null" in results that must come back null
};

TEST_F(ObjectArchiveTest, NullReferenceIsFourZeroBytesAndReadsAsNull)
{
    const Bytes bytes = Write([](CObjectArchive& archive) { archive.WriteObjectRef(nullptr); });
    EXPECT_EQ(bytes, Words({0}));

    CSerializable* object = &sentinel;
    EXPECT_EQ(Read(bytes, [&](CObjectArchive& archive) { archive.ReadObjectRef(object); }), CStream::StateOk);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory.Created(), 0);
}

TEST_F(ObjectArchiveTest, SharedObjectIsDefinedOnceAndReadBackOnce)
{
    Leaf leaf;
    leaf.value = 0x11223344;
    Node node;
    node.first = &leaf;
    node.second = &leaf;
    const Bytes bytes = Write(
        [&](CObjectArchive& archive)
        {
            archive.WriteObjectRef(&leaf);
            archive.WriteObjectRef(&leaf);
            archive.WriteObjectRef(&node);
        });
    // Identities count from 1 in the order objects are first written.
    EXPECT_EQ(bytes, Words({1, LeafClass, 0x11223344, 1, 2, NodeClass, 0, 1, 1}));

    CSerializable* a = nullptr;
    CSerializable* b = nullptr;
    CSerializable* c = nullptr;
    const int32_t state = Read(bytes,
                               [&](CObjectArchive& archive)
                               {
                                   archive.ReadObjectRef(a);
                                   archive.ReadObjectRef(b);
                                   archive.ReadObjectRef(c);
                               });
    EXPECT_EQ(state, CStream::StateOk);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(static_cast<Leaf*>(a)->value, 0x11223344);
    auto* readNode = dynamic_cast<Node*>(c);
    ASSERT_NE(readNode, nullptr);
    EXPECT_EQ(readNode->first, a);
    EXPECT_EQ(readNode->second, a);
    EXPECT_EQ(factory.Created(), 2);
}

TEST_F(ObjectArchiveTest, CycleRoundTripsAndTheSameGraphGivesTheSameBytes)
{
    Node a;
    Node b;
    a.value = 1;
    b.value = 2;
    a.first = &b;
    b.first = &a;
    b.second = &b;
    auto body = [&](CObjectArchive& archive)
    {
        archive.WriteObjectRef(&a);
    };
    const Bytes bytes = Write(body);
    EXPECT_EQ(bytes, Words({1, NodeClass, 1, 2, NodeClass, 2, 1, 2, 0}));
    EXPECT_EQ(Write(body), bytes);

    CSerializable* read = nullptr;
    EXPECT_EQ(Read(bytes, [&](CObjectArchive& archive) { archive.ReadObjectRef(read); }), CStream::StateOk);
    auto* readA = dynamic_cast<Node*>(read);
    ASSERT_NE(readA, nullptr);
    auto* readB = dynamic_cast<Node*>(readA->first);
    ASSERT_NE(readB, nullptr);
    EXPECT_EQ(readA->value, 1);
    EXPECT_EQ(readB->value, 2);
    EXPECT_EQ(readB->first, readA);
    EXPECT_EQ(readB->second, readB);
    EXPECT_EQ(readA->second, nullptr);
}

TEST_F(ObjectArchiveTest, UnknownClassFailsTheReadAndLaterReferencesAreNull)
{
    Leaf leaf;
    leaf.value = 9;
    const Bytes valid = Write([&](CObjectArchive& archive) { archive.WriteObjectRef(&leaf); });
    // The same stream again as an unknown class, then references to an identity that was never defined.
    const Bytes bytes = Concat({Words({1, 0x999, 9}), valid, Words({1, 7})});

    std::vector<CSerializable*> read(4, &sentinel);
    const int32_t state = Read(bytes,
                               [&](CObjectArchive& archive)
                               {
                                   for (CSerializable*& object : read)
                                       archive.ReadObjectRef(object);
                               });
    EXPECT_EQ(state, CStream::StateNotAllowed);
    for (CSerializable* object : read)
        EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory.Created(), 0);
}

TEST_F(ObjectArchiveTest, UnregisteredClassFailsTheWrite)
{
    Stray stray;
    Node node;
    node.first = &stray;
    int32_t state = 0;
    Write([&](CObjectArchive& archive) { archive.WriteObjectRef(&node); }, CStream::ModeWrite, &state);
    EXPECT_EQ(state, CStream::StateNotAllowed);

    // Without a factory nothing can be written either.
    ASSERT_EQ(CClassFactory::GetDefault(), nullptr);
    Write(
        [&](CObjectArchive& archive)
        {
            archive.SetClassFactory(nullptr);
            archive.WriteObjectRef(&node);
        },
        CStream::ModeWrite, &state);
    EXPECT_EQ(state, CStream::StateNotAllowed);
}

TEST_F(ObjectArchiveTest, FailedLoadReleasesTheObjectAndItsIdentityStaysDead)
{
    // A Picky object (identity 1) whose child (identity 2) refers back to it; its value -1 fails its load.
    const Bytes bytes = Concat({Words({1, PickyClass, static_cast<uint32_t>(-1)}), //
                                Words({2, NodeClass, 5, 1, 0}),                    // child -> parent
                                Words({0}),                                        // parent's second
                                Words({1}), Words({2})});                          // later references
    std::vector<CSerializable*> read(3, &sentinel);
    const int32_t state = Read(bytes,
                               [&](CObjectArchive& archive)
                               {
                                   for (CSerializable*& object : read)
                                       archive.ReadObjectRef(object);
                               });
    EXPECT_EQ(state, CStream::StateNotAllowed);
    for (CSerializable* object : read)
        EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory.Created(), 2);
    EXPECT_EQ(factory.Released(), 1);
}

TEST_F(ObjectArchiveTest, TruncatedDefinitionReadsNullAndReleasesWhatItMade)
{
    Node node;
    Leaf leaf;
    node.first = &leaf;
    node.second = &node;
    const Bytes bytes = Write([&](CObjectArchive& archive) { archive.WriteObjectRef(&node); });
    for (size_t cut = 1; cut < bytes.size(); ++cut)
    {
        TestFactory local;
        CSerializable* read = &sentinel;
        const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        int32_t size = static_cast<int32_t>(part.size());
        uint8_t* buffer = new uint8_t[part.size()];
        std::memcpy(buffer, part.data(), part.size());
        {
            CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeRead));
            archive.SetClassFactory(&local);
            archive.ReadObjectRef(read);
            EXPECT_NE(archive.GetState(), CStream::StateOk) << "cut at " << cut;
        }
        delete[] buffer;
        EXPECT_EQ(read, nullptr) << "cut at " << cut;
    }
}

TEST_F(ObjectArchiveTest, ReferenceOfTheWrongTypeFailsATypedRead)
{
    Leaf leaf;
    const Bytes bytes = Write([&](CObjectArchive& archive) { archive.WriteObjectRef(&leaf); });
    Node sentinel;
    Node* node = &sentinel;
    const int32_t released = factory.Released();
    EXPECT_EQ(Read(bytes, [&](CObjectArchive& archive) { archive.ReadTypedObjectRef(node); }),
              CStream::StateNotAllowed);
    EXPECT_EQ(node, nullptr);
    // The refused object was made by this read and nothing else holds it.
    EXPECT_EQ(factory.Released(), released + 1);
}

// A sound file numbers its definitions 1, 2, 3 ...; a damaged one may use any number, in any order. Whatever the
// order, the first use of an identity defines it and every later use finds the object it defined (random runs of
// identities next in order, already used, small, far ahead and near the top of the range, checked against a map).
TEST_F(ObjectArchiveTest, IdentitiesInAnyOrderResolveToTheObjectsTheyDefined)
{
    uint32_t seed = 12345;
    const auto Next = [&seed](uint32_t bound)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int run = 0; run < 40; ++run)
    {
        std::vector<uint32_t> order;
        std::map<uint32_t, int32_t> defined; // identity -> value written with its definition
        Bytes bytes;
        uint32_t nextInOrder = 1;
        for (int step = 0; step < 200; ++step)
        {
            uint32_t identity = 0;
            switch (Next(run % 4 == 0 ? 1 : 6))
            {
                case 0:
                case 1:
                    identity = nextInOrder;
                    break;
                case 2:
                    identity = order.empty() ? 1 : order[Next(static_cast<uint32_t>(order.size()))];
                    break;
                case 3:
                    identity = 1 + Next(300);
                    break;
                case 4:
                    identity = nextInOrder + 1 + Next(40);
                    break;
                default:
                    identity = 0xFFFFFFFFu - Next(3);
                    break;
            }
            if (identity == nextInOrder)
                ++nextInOrder;
            order.push_back(identity);
            const Bytes word = Words({identity});
            bytes.insert(bytes.end(), word.begin(), word.end());
            if (defined.emplace(identity, step).second)
            {
                const Bytes definition = Words({LeafClass, static_cast<uint32_t>(step)});
                bytes.insert(bytes.end(), definition.begin(), definition.end());
            }
        }

        TestFactory local;
        std::vector<CSerializable*> read(order.size(), &sentinel);
        std::vector<bool> definedHere(order.size(), false);
        int32_t size = static_cast<int32_t>(bytes.size());
        uint8_t* buffer = new uint8_t[bytes.size()];
        std::memcpy(buffer, bytes.data(), bytes.size());
        {
            CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeRead));
            archive.SetClassFactory(&local);
            for (size_t i = 0; i < order.size(); ++i)
            {
                archive.ReadObjectRef(read[i]);
                definedHere[i] = archive.LastReadDefinedObject();
            }
            EXPECT_EQ(archive.GetState(), CStream::StateOk) << "run " << run;
        }
        delete[] buffer;
        EXPECT_EQ(local.Created(), static_cast<int32_t>(defined.size())) << "run " << run;
        std::map<uint32_t, CSerializable*> objects;
        for (size_t i = 0; i < order.size(); ++i)
        {
            auto* leaf = dynamic_cast<Leaf*>(read[i]);
            ASSERT_NE(leaf, nullptr) << "run " << run << " step " << i;
            EXPECT_EQ(leaf->value, defined[order[i]]) << "run " << run << " step " << i;
            const auto [first, added] = objects.emplace(order[i], leaf);
            EXPECT_EQ(first->second, leaf) << "run " << run << " step " << i;
            EXPECT_EQ(definedHere[i], added) << "run " << run << " step " << i;
        }
    }
}

// A counted object with a value and one reference; a negative value fails its load. Of class CountingClassId it
// reads its reference as a counted one, which it then holds.
class CountedNode : public CRefObject
{
public:
    static constexpr uint32_t ClassId = 0x900;
    static constexpr uint32_t CountingClassId = 0x901;

    CountedNode(std::vector<CountedNode*>* live, uint32_t classId) : m_live(live), m_classId(classId)
    {
        live->push_back(this);
    }
    ~CountedNode() override
    {
        std::erase(*m_live, this);
        if (inner != nullptr)
            inner->Release();
    }
    uint32_t GetClassId() const override { return m_classId; }
    int Load(CStream& stream) override
    {
        CRefObject::Load(stream);
        auto& archive = static_cast<CObjectArchive&>(stream);
        archive.ReadInt(value);
        CSerializable* read = nullptr;
        if (m_classId == CountingClassId)
            archive.ReadCountedObjectRef(read);
        else
            archive.ReadObjectRef(read);
        // Read after the reference: the object must still be alive here, whatever the reference's load did.
        inner = dynamic_cast<CountedNode*>(read);
        return archive.IsGood() && value >= 0 ? 1 : 0;
    }
    int Save(CStream&) override { return 0; }

    int32_t value = 0;
    CountedNode* inner = nullptr;

private:
    std::vector<CountedNode*>* m_live;
    uint32_t m_classId;
};

class CountedFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        return IsRegistered(classId) ? new CountedNode(&live, classId) : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override
    {
        return classId == CountedNode::ClassId || classId == CountedNode::CountingClassId;
    }
    void ReleaseObject(CSerializable* object) const override { static_cast<CRefObject*>(object)->Release(); }

    mutable std::vector<CountedNode*> live;
};

// Runs body on an archive reading bytes through factory; the archive is closed when this returns.
void ReadCounted(const Bytes& bytes, CountedFactory& factory, const std::function<void(CObjectArchive&)>& body)
{
    int32_t size = static_cast<int32_t>(bytes.size());
    auto* buffer = new uint8_t[bytes.size()];
    std::memcpy(buffer, bytes.data(), bytes.size());
    {
        CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        body(archive);
    }
    delete[] buffer;
}

// Whatever count a refused object's record stored, it is freed once nothing read inside it points back to it.
TEST(ObjectArchiveCounts, ARefusedObjectIsFreedWhateverCountItStored)
{
    for (int32_t stored : {0, 1, 7, INT32_MAX})
    {
        for (const bool wrongClass : {false, true})
        {
            CountedFactory factory;
            // Identity 1, its class, flag word, count, value (-1 fails the load), no reference.
            const Bytes bytes = Words({1, CountedNode::ClassId, 0, static_cast<uint32_t>(stored),
                                       wrongClass ? 5u : static_cast<uint32_t>(-1), 0});
            ReadCounted(bytes, factory,
                        [](CObjectArchive& archive)
                        {
                            Leaf* leaf = nullptr;
                            archive.ReadTypedObjectRef(leaf);
                            EXPECT_EQ(leaf, nullptr);
                            EXPECT_EQ(archive.GetState(), CStream::StateNotAllowed);
                        });
            EXPECT_TRUE(factory.live.empty()) << "stored " << stored << (wrongClass ? ", wrong class" : "");
        }
    }
}

// An object read inside a refused one may still hold it: the refused object lives on for that holder alone.
TEST(ObjectArchiveCounts, ARefusedObjectHeldFromInsideKeepsOneCountForEachHolder)
{
    CountedFactory factory;
    // The parent (identity 1, count 7, value -1) holds a child (identity 2, count 1) that points back to it.
    const Bytes bytes = Words({1, CountedNode::ClassId, 0, 7, static_cast<uint32_t>(-1), //
                               2, CountedNode::ClassId, 0, 1, 0, 1});
    ReadCounted(bytes, factory,
                [](CObjectArchive& archive)
                {
                    CSerializable* read = nullptr;
                    archive.ReadObjectRef(read);
                    EXPECT_EQ(read, nullptr);
                });
    ASSERT_EQ(factory.live.size(), 2u);
    CountedNode* parent = factory.live[0];
    CountedNode* child = factory.live[1];
    ASSERT_EQ(child->inner, parent);
    EXPECT_EQ(parent->GetRefCount(), 1);
    // Letting the pair go frees both.
    parent->inner = nullptr;
    child->Release();
    EXPECT_TRUE(factory.live.empty());
}

// An outer object P defines an inner one G that reads P back as a counted reference, then fails its load. Until
// the archive closes, G holds P's only count: letting G go at its refusal would free P while P's load still runs.
TEST(ObjectArchiveCounts, ARefusedObjectHoldingTheOneThatDefinesItWaitsForTheClose)
{
    CountedFactory factory;
    // P: identity 1, count 1, value 5, then G: identity 2, count 1, value -1, its counted reference back to P.
    const Bytes bytes = Words({1, CountedNode::CountingClassId, 0, 1, 5, //
                               2, CountedNode::CountingClassId, 0, 1, static_cast<uint32_t>(-1), 1});
    ReadCounted(bytes, factory,
                [&](CObjectArchive& archive)
                {
                    CSerializable* read = nullptr;
                    archive.ReadObjectRef(read);
                    EXPECT_EQ(read, nullptr);
                    EXPECT_EQ(archive.GetState(), CStream::StateNotAllowed);
                    // Both refused, both still alive while the archive is open.
                    EXPECT_EQ(factory.live.size(), 2u);
                });
    EXPECT_TRUE(factory.live.empty());
}

TEST_F(ObjectArchiveTest, NestingIsBoundedOnBothSides)
{
    // A chain one definition deeper than the archive takes.
    std::vector<Node> chain(CObjectArchive::MaxNestingDepth + 1);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i].first = &chain[i + 1];
    int32_t state = 0;
    Write([&](CObjectArchive& archive) { archive.WriteObjectRef(&chain[0]); }, CStream::ModeWrite, &state);
    EXPECT_EQ(state, CStream::StateNotAllowed);

    Bytes deep;
    for (uint32_t identity = 1; identity <= chain.size(); ++identity)
    {
        const Bytes definition = Words({identity, NodeClass, identity});
        deep.insert(deep.end(), definition.begin(), definition.end());
    }
    deep.resize(deep.size() + 8 * (chain.size() + 1), 0);
    CSerializable* read = &sentinel;
    EXPECT_EQ(Read(deep, [&](CObjectArchive& archive) { archive.ReadObjectRef(read); }), CStream::StateNotAllowed);
    EXPECT_EQ(read, nullptr);

    chain.resize(200);
    chain.back().first = nullptr;
    const Bytes fits = Write([&](CObjectArchive& archive) { archive.WriteObjectRef(&chain[0]); });
    EXPECT_EQ(Read(fits, [&](CObjectArchive& archive) { archive.ReadObjectRef(read); }), CStream::StateOk);
    EXPECT_NE(read, nullptr);
}

TEST_F(ObjectArchiveTest, CompressedInnerStreamIsCompressedOnce)
{
    Leaf leaf;
    leaf.value = 42;
    Node node;
    node.first = &leaf;
    node.second = &node;
    const Bytes plain = Write([&](CObjectArchive& archive) { archive.WriteObjectRef(&node); });
    const Bytes packed =
        Write([&](CObjectArchive& archive) { archive.WriteObjectRef(&node); }, CStream::WriteCompressed);

    // One inflation gives the plain bytes.
    Bytes unpacked(plain.size() + 64);
    uLongf length = unpacked.size();
    ASSERT_EQ(uncompress(unpacked.data(), &length, packed.data(), packed.size()), Z_OK);
    unpacked.resize(length);
    EXPECT_EQ(unpacked, plain);

    CSerializable* read = nullptr;
    EXPECT_EQ(Read(
                  packed, [&](CObjectArchive& archive) { archive.ReadObjectRef(read); }, CStream::ReadCompressed),
              CStream::StateOk);
    auto* readNode = dynamic_cast<Node*>(read);
    ASSERT_NE(readNode, nullptr);
    EXPECT_EQ(readNode->second, readNode);
    ASSERT_NE(dynamic_cast<Leaf*>(readNode->first), nullptr);
    EXPECT_EQ(static_cast<Leaf*>(readNode->first)->value, 42);
}

TEST_F(ObjectArchiveTest, ArrayOfReferencesKeepsSharingAndBoundsItsCount)
{
    using LeafArray = CDynArray<Leaf*, CObjectRefRule<Leaf>>;
    Leaf a;
    Leaf b;
    a.value = 1;
    b.value = 2;
    LeafArray array;
    array.SetSize(0, 7);
    array.Add(&a);
    array.Add(&b);
    array.Add(&a);
    array.Add(nullptr);
    Bytes bytes = Write([&](CObjectArchive& archive) { EXPECT_EQ(array.Save(archive), 1); });
    EXPECT_EQ(bytes, Words({4, 7, 1, LeafClass, 1, 2, LeafClass, 2, 1, 0}));

    // A stored step of -1 keeps the array's own.
    std::memset(bytes.data() + 4, 0xFF, 4);
    LeafArray back;
    back.SetSize(0, 5);
    EXPECT_EQ(Read(bytes, [&](CObjectArchive& archive) { EXPECT_EQ(back.Load(archive), 1); }), CStream::StateOk);
    ASSERT_EQ(back.GetSize(), 4);
    EXPECT_EQ(back.GetGrowBy(), 5);
    ASSERT_NE(back[0], nullptr);
    EXPECT_EQ(back[0], back[2]);
    EXPECT_EQ(back[0]->value, 1);
    EXPECT_EQ(back[1]->value, 2);
    EXPECT_EQ(back[3], nullptr);

    // A count beyond what the stream holds is refused before anything is created.
    const int32_t created = factory.Created();
    EXPECT_NE(Read(Words({0x10000000, 0, 1, LeafClass, 1}),
                   [&](CObjectArchive& archive) { EXPECT_EQ(back.Load(archive), 0); }),
              CStream::StateOk);
    EXPECT_EQ(back.GetSize(), 0);
    EXPECT_EQ(factory.Created(), created);
}

TEST_F(ObjectArchiveTest, ReadsFromARegionOfAFile)
{
    Leaf leaf;
    leaf.value = 5;
    const Bytes graph = Write([&](CObjectArchive& archive) { archive.WriteObjectRef(&leaf); });
    testsupport::TempDir dir;
    // The graph sits between unrelated bytes; the archive reads the inner stream's region only.
    testsupport::WriteFileBytes(dir / "data", Concat({Bytes(8, 0xEE), graph, Bytes(8, 0xDD)}));
    for (uint32_t flags : {uint32_t{CStream::ModeRead}, uint32_t{CStream::ModeRead | CStream::ModeSeekable}})
    {
        CObjectArchive archive(new CFileStream((dir / "data").c_str(), flags, 8, static_cast<int32_t>(graph.size())));
        archive.SetClassFactory(&factory);
        CSerializable* read = nullptr;
        archive.ReadObjectRef(read);
        EXPECT_TRUE(archive.IsGood()) << flags;
        ASSERT_NE(dynamic_cast<Leaf*>(read), nullptr) << flags;
        EXPECT_EQ(static_cast<Leaf*>(read)->value, 5);
        uint32_t beyond = 0;
        archive.ReadUInt(beyond);
        EXPECT_EQ(archive.GetState(), CStream::StateEnd) << flags;
    }
}

} // namespace
