/*
 * Saves cameras into memory through an object archive, loads them back and compares, then feeds
 * the loader records put together by hand. Write and Read own the buffer and run the test's
 * callback on an archive over it, while Count, Record and Definition build the same byte layout
 * without the saving code. The cameras are kept by CProjection, and a load fills cameras that are
 * already there, so each test adds its cameras first. Objects the loader makes come from the
 * fixture's factory, which remembers them.
 */
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "tests/graphics/CameraFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

class CameraArchive : public CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        // The two worlds lie side by side, world 0 from x 0 to 128 and world 1 from 128 to 256, so
        // a camera's x tells which of them it belongs to.
        world.AddWorld(0, 0, 0, 128, 128, 0);
        world.AddWorld(1, 128, 0, 256, 128, 0);
        world.FillGround(512);
    }

    // Runs the callback on a writing archive and returns the bytes. The stream allocates the
    // buffer and leaves it to the caller, so it is copied and then freed here, after the inner
    // block has destroyed the archive that used it.
    Bytes Write(const std::function<void(CObjectArchive&)>& body)
    {
        uint8_t* buffer = nullptr;
        int32_t size = 0;
        {
            CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeWrite));
            archive.SetClassFactory(&factory);
            body(archive);
            EXPECT_TRUE(archive.IsGood());
            archive.Close();
        }
        Bytes bytes(buffer, buffer + size);
        delete[] buffer;
        return bytes;
    }

    int32_t Read(const Bytes& bytes, const std::function<int32_t(CObjectArchive&)>& body)
    {
        int32_t size = static_cast<int32_t>(bytes.size());
        // The extra byte keeps the block from being empty when there are no bytes to read.
        auto* buffer = new uint8_t[bytes.size() + 1];
        std::memcpy(buffer, bytes.data(), bytes.size());
        int32_t result = 0;
        {
            CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::ModeRead));
            archive.SetClassFactory(&factory);
            result = body(archive);
        }
        delete[] buffer;
        return result;
    }

    // The position and the third view value are derived from x, with y = x + 1, so cameras that
    // swapped their records or their coordinates would be noticed.
    int32_t AddCamera(int32_t worldIndex, int32_t tunnel, float x)
    {
        const int32_t index = CProjection::AddCamera();
        CCamera& c = *CProjection::GetCamera(index);
        c.world = worldIndex;
        c.tunnel = tunnel;
        c.SetView(x, x + 1.0f, 12.0f + x / 100, 1.5f, 0.75f, 1);
        return index;
    }

    // Appends the lowest byte first, the order in which the archive's words are stored.
    static void Word(Bytes& bytes, uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    }

    // The first reference to a followed object: identity, class, flags, count and its place.
    static Bytes Definition(uint32_t identity, int32_t count)
    {
        // Seven words, with the object's saved reference count in the fourth. Later references to
        // the same object consist of the identity word alone, and identity 0 is the null
        // reference.
        Bytes bytes;
        for (uint32_t value : {identity, FollowedObject::ClassId, 1u, static_cast<uint32_t>(count), 0u, 0u, 0u})
            Word(bytes, value);
        return bytes;
    }

    // One record of the saved form: world, ordinal, tunnel, x, y, yaw, distance, held pitch and the followed
    // object's reference (null unless given).
    static void Record(Bytes& bytes, int32_t worldIndex, int32_t ordinal, float x, const Bytes& object = {0, 0, 0, 0})
    {
        // Eight words and then the object's reference. With the null reference a record has 36
        // bytes, with a full definition 60.
        const auto word = [&](uint32_t value)
        {
            Word(bytes, value);
        };
        const auto real = [&](float value)
        {
            uint32_t bits = 0;
            // Copies the bits of the float, as converting the value to an integer would lose its
            // fraction.
            std::memcpy(&bits, &value, 4);
            word(bits);
        };
        word(static_cast<uint32_t>(worldIndex));
        word(static_cast<uint32_t>(ordinal));
        word(0);
        real(x);
        real(x);
        real(1.0f);
        real(10.0f);
        real(0.5f);
        bytes.insert(bytes.end(), object.begin(), object.end());
    }

    static Bytes Count(uint32_t count)
    {
        return {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count >> 16),
                static_cast<uint8_t>(count >> 24)};
    }

    FollowedObjectFactory factory;
};

TEST_F(CameraArchive, SavedCamerasComeBackWithTheirObjectAndGroundHeight)
{
    const int32_t first = AddCamera(0, 0, 40.0f);
    AddCamera(1, 0, 150.0f);
    const int32_t third = AddCamera(0, 1, 60.0f);
    auto* object = new FollowedObject;
    object->place = {40 * 256, 41 * 256, 0, 0};
    CProjection::SetFollowObject(first, object);
    // The camera holds its own reference by now, so giving up the creator's leaves the object
    // alive with the camera as its owner.
    object->Release();

    const Bytes saved = Write([](CObjectArchive& archive) { EXPECT_EQ(CProjection::Save(archive), 1); });
    // Copies, because the loop below overwrites the cameras themselves.
    const CCamera before0 = *CProjection::GetCamera(first);
    const CCamera before2 = *CProjection::GetCamera(third);

    for (int32_t i = 0; i < CProjection::GetCameraCount(); ++i)
    {
        CCamera& c = *CProjection::GetCamera(i);
        // Every value compared later is changed first, so a load that did nothing could not pass.
        c.SetFollowed(nullptr);
        c.tunnel = 0;
        c.height = 0.0f;
        c.SetView(20.0f, 20.0f + static_cast<float>(i), 20.0f, 0.2f, 0.5f, 1);
    }
    EXPECT_EQ(Read(saved, [](CObjectArchive& archive) { return CProjection::Load(archive); }), 1);

    for (const auto& [index, before] : {std::pair{first, &before0}, std::pair{third, &before2}})
    {
        const CCamera& c = *CProjection::GetCamera(index);
        EXPECT_EQ(c.world, before->world);
        EXPECT_EQ(c.tunnel, before->tunnel);
        EXPECT_EQ(c.x, before->x);
        EXPECT_EQ(c.y, before->y);
        EXPECT_EQ(c.yaw, before->yaw);
        EXPECT_EQ(c.distance, before->distance);
        EXPECT_EQ(c.heldPitch, before->heldPitch);
        EXPECT_EQ(c.snapHeight, 0);
    }
    // The ground is taken at once (2 cells on the surface, 8 in the tunnels), less what is left of the vertical
    // speed the cameras had.
    EXPECT_NEAR(CProjection::GetCamera(first)->height, 2.0f, 0.05f);
    EXPECT_NEAR(CProjection::GetCamera(third)->height, 8.0f, 0.05f);
    EXPECT_FLOAT_EQ(CProjection::GetCamera(1)->x, 150.0f);

    auto* loaded = static_cast<FollowedObject*>(CProjection::GetCamera(first)->GetFollowed());
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, object);
    // The place has travelled through the archive with the object: 40 cells of 256 units.
    EXPECT_EQ(loaded->place.x, 40 * 256);
    // The saved count holds the camera's reference; the camera took it over.
    EXPECT_EQ(loaded->GetRefCount(), 1);
    EXPECT_EQ(CProjection::GetCamera(third)->GetFollowed(), nullptr);

    // A frame later they stand where they were.
    CProjection::Step();
    // The step must not move a restored camera: position and yaw stay exactly equal.
    EXPECT_EQ(CProjection::GetCamera(third)->x, before2.x);
    EXPECT_EQ(CProjection::GetCamera(third)->yaw, before2.yaw);
}

TEST_F(CameraArchive, OneWorldsCamerasLoadIntoAnotherWorld)
{
    AddCamera(0, 0, 40.0f);
    AddCamera(0, 0, 50.0f);
    const int32_t other = AddCamera(1, 0, 150.0f);
    // Only the two cameras of world 0 are written. The one in world 1 is left out, as the size
    // below confirms.
    const Bytes saved = Write([](CObjectArchive& archive) { EXPECT_EQ(CProjection::SaveWorld(archive, 0), 1); });
    // A count of 4 bytes and two records of nine words each.
    EXPECT_EQ(saved.size(), 4u + 2 * 36u);

    EXPECT_EQ(Read(saved, [](CObjectArchive& archive) { return CProjection::LoadWorld(archive, 1); }), 1);
    // The first record lands on world 1's only camera, clamped into world 1; the second finds no camera.
    EXPECT_FLOAT_EQ(CProjection::GetCamera(other)->x, 129.0f);
    EXPECT_FLOAT_EQ(CProjection::GetCamera(other)->y, 41.0f);
    // Camera 1 belongs to world 0 and keeps its place, although the record that found no camera
    // was its own.
    EXPECT_FLOAT_EQ(CProjection::GetCamera(1)->x, 50.0f);
}

TEST_F(CameraArchive, DamagedRecordsFailTheLoadWithoutChangingACamera)
{
    AddCamera(0, 0, 40.0f);
    AddCamera(0, 0, 50.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // A world outside 0..3 is passed over and the next record still lands.
    Bytes skipping = Count(2);
    // World 7 is skipped without failing the load, so the result is 1 and only camera 1 moves.
    Record(skipping, 7, 0, 30.0f);
    Record(skipping, 0, 1, 33.0f);
    EXPECT_EQ(Read(skipping, [](CObjectArchive& archive) { return CProjection::Load(archive); }), 1);
    EXPECT_FLOAT_EQ(CProjection::GetCamera(0)->x, 40.0f);
    EXPECT_FLOAT_EQ(CProjection::GetCamera(1)->x, 33.0f);

    // Promises 1000 records but carries one.
    Bytes tooMany = Count(1000);
    Record(tooMany, 0, 0, 30.0f);
    // Read as a signed number this count is -1.
    Bytes negative = Count(0xFFFFFFFF);
    Bytes truncated = Count(2);
    Record(truncated, 0, 0, 30.0f);
    Record(truncated, 0, 1, 30.0f);
    // Cuts the second record from 36 bytes to 26, so the data ends in the middle of it while the
    // first record is still whole.
    truncated.resize(truncated.size() - 10);
    Bytes notANumber = Count(2);
    Record(notANumber, 0, 0, 30.0f);
    // Both x and y of the second record become NaN, since Record writes the same value to each.
    Record(notANumber, 0, 1, nan);
    // Two cameras follow an object whose count holds one reference: taking it would free it under one of them.
    Bytes undercounted = Count(2);
    Record(undercounted, 0, 0, 30.0f, Definition(1, 1));
    // The second record names the object by its identity alone, which makes two users for a count
    // of 1.
    Record(undercounted, 0, 1, 30.0f, Bytes{1, 0, 0, 0});
    // Apart from the negative count, each input begins with a valid record for camera 0. That
    // camera must still be at 40 afterwards, so nothing may be applied until all records have been
    // accepted.
    for (const Bytes& bytes : {tooMany, negative, truncated, notANumber, undercounted})
    {
        EXPECT_EQ(Read(bytes, [](CObjectArchive& archive) { return CProjection::Load(archive); }), 0);
        EXPECT_FLOAT_EQ(CProjection::GetCamera(0)->x, 40.0f);
        EXPECT_FLOAT_EQ(CProjection::GetCamera(1)->x, 33.0f);
        EXPECT_EQ(CProjection::GetCamera(0)->GetFollowed(), nullptr);
    }
    // A refused load leaves the objects it created alive with the count that was saved for them,
    // and no camera took that reference, so the test releases it.
    for (FollowedObject* object : factory.created)
        object->Release();
    // Emptied so that the next load's objects are the only ones counted below.
    factory.created.clear();

    // A camera named twice takes the last record; the object of the first is its count's to keep.
    Bytes twice = Count(2);
    // The identities differ, so the two records create two separate objects, each with a count of
    // 1.
    Record(twice, 0, 0, 35.0f, Definition(1, 1));
    Record(twice, 0, 0, 36.0f, Definition(2, 1));
    EXPECT_EQ(Read(twice, [](CObjectArchive& archive) { return CProjection::Load(archive); }), 1);
    ASSERT_EQ(factory.created.size(), 2u);
    EXPECT_EQ(CProjection::GetCamera(0)->GetFollowed(), factory.created[1]);
    // No camera follows the first object, so its one saved reference is released here. The second
    // belongs to camera 0.
    factory.created[0]->Release();
}

} // namespace
