/*
 * Writes the computer player's records to a stream and reads them back, field by field. No field
 * is tagged, so each Load must read the same fields in the same order and width as its Save; one
 * difference shifts everything that follows. Type ids go through the aistream type helpers, plain
 * numbers are written directly, and lists and object references bring their own form. A change to
 * a record's fields also has to be carried into its MinStreamBytes in the header.
 */
#include "ai/AIRecords.h"

#include "core/CStream.h"

// Several records are written in an order that differs from the order of their fields.

void CAIBuildingType::Save(CStream& stream) const
{
    aistream::WriteType(stream, category);
    stream.WriteInt(kind);
    templateObject.Save(stream);
    stream.WriteInt(roadSide).WriteInt(width).WriteInt(depth).WriteInt(footprintClass);
    // No count is written for the directions, so DirectionCount is part of the stream's form: 4
    // facings of 6 numbers take 96 bytes.
    for (const SDirection& d : directions)
        stream.WriteInt(d.placeDx)
            .WriteInt(d.placeDy)
            .WriteInt(d.exit1Dx)
            .WriteInt(d.exit1Dy)
            .WriteInt(d.exit2Dx)
            .WriteInt(d.exit2Dy);
}

void CAIBuildingType::Load(CStream& stream)
{
    // The category is the sort key and is compared unsigned, hence the cast: an id with its top
    // bit set must sort after those without it.
    category = static_cast<uint32_t>(aistream::ReadType(stream));
    stream.ReadInt(kind);
    // The template is loaded as a reference to a Building; an object of another class reads as
    // none, so the pointer may be null afterwards.
    templateObject.Load(stream);
    stream.ReadInt(roadSide).ReadInt(width).ReadInt(depth).ReadInt(footprintClass);
    for (SDirection& d : directions)
        stream.ReadInt(d.placeDx).ReadInt(d.placeDy).ReadInt(d.exit1Dx).ReadInt(d.exit1Dy).ReadInt(d.exit2Dx).ReadInt(
            d.exit2Dy);
}

void CAIFootprintClass::Save(CStream& stream) const
{
    stream.WriteInt(width).WriteInt(depth).WriteInt(roadSide);
    aistream::WriteShort3List(stream, rebuildPoints);
    aistream::WriteShort3List(stream, roadSegments);
    // The ring limits come last in the stream, although the record declares them before the two
    // lists.
    stream.WriteInt(ringMin).WriteInt(ringMax);
}

void CAIFootprintClass::Load(CStream& stream)
{
    stream.ReadInt(width).ReadInt(depth).ReadInt(roadSide);
    aistream::ReadShort3List(stream, rebuildPoints, "rebuild point");
    aistream::ReadShort3List(stream, roadSegments, "road segment");
    stream.ReadInt(ringMin).ReadInt(ringMax);
}

void CAIUnitType::Save(CStream& stream) const
{
    aistream::WriteType(stream, type);
    stream.WriteInt(unitClass).WriteInt(price);
    aistream::WriteType(stream, producer);
    stream.WriteInt(rating).WriteInt(count).WriteInt(inProduction).WriteInt(limitA).WriteInt(limitB);
}

void CAIUnitType::Load(CStream& stream)
{
    type = static_cast<uint32_t>(aistream::ReadType(stream));
    stream.ReadInt(unitClass).ReadInt(price);
    // Stays signed, unlike the type above, so that -1 can stand for no producer as in the field's
    // default.
    producer = aistream::ReadType(stream);
    stream.ReadInt(rating).ReadInt(count).ReadInt(inProduction).ReadInt(limitA).ReadInt(limitB);
}

void CAIOrder::Save(CStream& stream) const
{
    // With both lists empty the order takes 109 bytes: 20 for this line, 4 for the type, 60 for
    // the fifteen numbers below, 4 for the producer, 8 for each list, 1 for the piece kind and 4
    // for the repeat count.
    stream.WriteInt(kind).WriteInt(id).WriteInt(priority).WriteUInt(creationTick).WriteInt(waitingTime);
    aistream::WriteType(stream, type);
    stream.WriteInt(siteX).WriteInt(siteY).WriteInt(siteLevel).WriteInt(siteDirection).WriteInt(doubleRoad);
    stream.WriteInt(spare).WriteInt(roadCellsLaid).WriteInt(clearSite).WriteInt(waited).WriteInt(dropWhenBlocked);
    stream.WriteInt(hintX).WriteInt(hintY).WriteInt(hintLevel).WriteInt(hintRadius).WriteInt(requiredDirection);
    aistream::WriteType(stream, producer);
    aistream::WriteShort3List(stream, pending);
    aistream::WriteShort3List(stream, done);
    // One byte only, so the repeat count after it does not start on a four-byte boundary of the
    // record.
    stream.WriteByte(pieceKind);
    stream.WriteInt(repeatCount);
}

void CAIOrder::Load(CStream& stream)
{
    // The creation tick is read unsigned because OrderBefore compares it that way to put the older
    // of two equal priorities first.
    stream.ReadInt(kind).ReadInt(id).ReadInt(priority).ReadUInt(creationTick).ReadInt(waitingTime);
    type = aistream::ReadType(stream);
    stream.ReadInt(siteX).ReadInt(siteY).ReadInt(siteLevel).ReadInt(siteDirection).ReadInt(doubleRoad);
    stream.ReadInt(spare).ReadInt(roadCellsLaid).ReadInt(clearSite).ReadInt(waited).ReadInt(dropWhenBlocked);
    stream.ReadInt(hintX).ReadInt(hintY).ReadInt(hintLevel).ReadInt(hintRadius).ReadInt(requiredDirection);
    producer = aistream::ReadType(stream);
    aistream::ReadShort3List(stream, pending, "pending position");
    aistream::ReadShort3List(stream, done, "done position");
    stream.ReadByte(pieceKind);
    stream.ReadInt(repeatCount);
}

void CAIProdCount::Save(CStream& stream) const
{
    aistream::WriteType(stream, type);
    stream.WriteInt(ordered).WriteInt(produced).WriteInt(wanted);
}

void CAIProdCount::Load(CStream& stream)
{
    type = static_cast<uint32_t>(aistream::ReadType(stream));
    stream.ReadInt(ordered).ReadInt(produced).ReadInt(wanted);
}

void CAILostBuilding::Save(CStream& stream) const
{
    // Written as a plain number, so the helper for type ids must not be used here or in Load.
    stream.WriteInt(category);
    place.Save(stream);
    stream.WriteByte(direction);
}

void CAILostBuilding::Load(CStream& stream)
{
    stream.ReadInt(category);
    place.Load(stream);
    stream.ReadByte(direction);
}

void CAIPlace::Save(CStream& stream) const
{
    centre.Save(stream);
    stream.WriteInt(baseRadius).WriteInt(radius).WriteInt(maxRadius).WriteInt(lifetime);
    // Ticks are plain numbers and use the integer list, not the type list that equipment items
    // need.
    aistream::WriteIntList(stream, ticks);
}

void CAIPlace::Load(CStream& stream)
{
    centre.Load(stream);
    stream.ReadInt(baseRadius).ReadInt(radius).ReadInt(maxRadius).ReadInt(lifetime);
    aistream::ReadIntList(stream, ticks, "place tick");
}

void CAIWatchedCell::Save(CStream& stream) const
{
    object.Save(stream);
    secondObject.Save(stream);
    // The key is stored ready-made instead of being rebuilt from a position: cell 5,3 on level 1
    // is 5 + 768 + 65536 = 66309.
    stream.WriteInt(cellKey).WriteInt(tick);
}

void CAIWatchedCell::Load(CStream& stream)
{
    // Each Load releases the object held before. A reference that reads as none still leaves the
    // key and tick in place.
    object.Load(stream);
    secondObject.Load(stream);
    stream.ReadInt(cellKey).ReadInt(tick);
}

void CAIRoute::Save(CStream& stream) const
{
    start.Save(stream);
    target.Save(stream);
    stream.WriteInt(crossing).WriteInt(reached).WriteInt(enemy);
    aistream::WriteShort3List(stream, path);
}

void CAIRoute::Load(CStream& stream)
{
    start.Load(stream);
    target.Load(stream);
    stream.ReadInt(crossing).ReadInt(reached).ReadInt(enemy);
    aistream::ReadShort3List(stream, path, "route path");
}

void CAIBridgeSite::Save(CStream& stream) const
{
    // Each list carries its own count, so positions and rectangles are restored independently of
    // each other.
    aistream::WriteShort3List(stream, positions);
    aistream::WriteRectList(stream, rectangles);
}

void CAIBridgeSite::Load(CStream& stream)
{
    aistream::ReadShort3List(stream, positions, "bridge position");
    aistream::ReadRectList(stream, rectangles, "bridge rectangle");
}

void CAIEquipmentType::Save(CStream& stream) const
{
    aistream::WriteType(stream, categoryKey);
    stream.WriteInt(kind);
    aistream::WriteType(stream, producer);
    // Items are type ids, so they go through the type list. Empty, it counts as 4 bytes in
    // MinStreamBytes, where the other lists count as 8.
    aistream::WriteTypeList(stream, items);
    stream.WriteInt(passedLevels);
}

void CAIEquipmentType::Load(CStream& stream)
{
    categoryKey = static_cast<uint32_t>(aistream::ReadType(stream));
    stream.ReadInt(kind);
    producer = aistream::ReadType(stream);
    aistream::ReadTypeList(stream, items, "equipment item");
    // Follows the variable-length list, so it is read correctly only if the whole list has been
    // consumed.
    stream.ReadInt(passedLevels);
}
