/*
 * Turns a requested position, distance and pair of angles into a stored view that respects the
 * world's edges, the zoom and angle settings and the ground. SetView is the centre: it fills in
 * omitted values, follows an object, clamps, lets the height glide towards the ground, lowers the
 * pitch where the ground is in the way and derives the ground point last. A transition only moves
 * the fields a step per tick and then runs SetView on them. The camera owns one reference to the
 * followed object, which copying and destruction keep balanced.
 */
#include "graphics/camera/CCamera.h"

#include "core/CRefObject.h"
#include "core/Format.h"
#include "graphics/CDebugScreen.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CameraWorld.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float FullTurn = 6.28318f;
constexpr float ByteAngleScale = 40.7437f;    // 256 / 2 pi
constexpr float ByteToRadians = 0.024543673f; // 2 pi / 256
constexpr float LowestFreePitch = 0.0f;
constexpr float HighestFreePitch = 1.5533417f; // 89 degrees
constexpr float NoLimit = 1000000.0f;
constexpr float PitchStep = 0.00017453279f; // 0.01 degree
constexpr int32_t TunnelGround = 2048;
constexpr int32_t HeightMask = 0x1FFF;
constexpr float HeightTolerance = 0.3f;
constexpr float TransitionTolerance = 0.0001f;

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// Truncates towards 0; values outside the 32-bit range (or not a number) count as 0.
int32_t Truncate(float value)
{
    return std::fabs(value) < 2.0e9f ? static_cast<int32_t>(value) : 0;
}

// The cell of a coordinate, kept just around the shared 256 x 256 cell space.
int32_t CellOf(float value)
{
    return std::clamp(Truncate(value), -2, 258);
}

} // namespace

// The ground under a camera: the corners of its world, raised to their surroundings so that the camera glides over
// small bumps, or to the followed object's height.
class CameraGroundSampler
{
public:
    CameraGroundSampler(const CameraWorldInfo& world, int32_t tunnel, int32_t followedHeight)
        : m_world(world), m_tunnel(tunnel != 0), m_followedHeight(followedHeight)
    {
    }

    // The ground at (x, y) in cells.
    float At(float x, float y) const
    {
        const int32_t ix = CellOf(x);
        const int32_t iy = CellOf(y);
        int32_t corners[2][2];
        Corners(ix, iy, corners);
        // The fractions blend the two columns first, then the two rows. Corner heights are in
        // 1/256 of a cell: 256 and 512 in both rows with fx 0.5 give 384, so 1.5.
        const float fx = x - static_cast<float>(ix);
        const float fy = y - static_cast<float>(iy);
        const float c00 = static_cast<float>(corners[0][0]);
        const float c10 = static_cast<float>(corners[0][1]);
        const float c01 = static_cast<float>(corners[1][0]);
        const float c11 = static_cast<float>(corners[1][1]);
        const float top = c00 + (c10 - c00) * fx;
        const float bottom = c01 + (c11 - c01) * fx;
        return (top + (bottom - top) * fy) / 256.0f;
    }

    // True when (x, y) lies inside the world less one cell on each side.
    bool Inside(float x, float y) const
    {
        const int32_t ix = CellOf(x);
        const int32_t iy = CellOf(y);
        // With left 0 and right 100, cells 1 to 98 pass, so the corner at ix + 1 is at most 99,
        // the last column of the world.
        return ix >= m_world.left + 1 && ix <= m_world.right - 2 && iy >= m_world.top + 1 && iy <= m_world.bottom - 2;
    }

private:
    // Tunnels have flat ground: 2048 / 256 puts it at height 8.
    int32_t Value(int32_t x, int32_t y) const { return m_tunnel ? TunnelGround : CornerGroundAt(x, y); }

    // The four corners of cell (x, y), [row][column], each raised to its surroundings: the mean of the 5 x 5
    // corners around it (those outside the world count as 0) or the followed object's height. The four windows
    // lie in one block of 6 x 6 corners, which is read once.
    void Corners(int32_t x, int32_t y, int32_t (&corners)[2][2]) const
    {
        int32_t block[6][6] = {};
        // A followed height replaces the mean, so the block is not read at all in that case.
        if (m_followedHeight < 0)
        {
            // Five corners around x and five around x + 1 together span x - 2 to x + 3. The bounds
            // also keep the reads inside the world and the 256 x 256 space.
            const int32_t x0 = std::max({x - 2, m_world.left, 0});
            const int32_t x1 = std::min({x + 3, m_world.right - 1, 255});
            const int32_t y0 = std::max({y - 2, m_world.top, 0});
            const int32_t y1 = std::min({y + 3, m_world.bottom - 1, 255});
            for (int32_t cy = y0; cy <= y1; ++cy)
            {
                for (int32_t cx = x0; cx <= x1; ++cx)
                    block[cy - y + 2][cx - x + 2] = Value(cx, cy);
            }
        }
        for (int32_t row = 0; row < 2; ++row)
        {
            for (int32_t column = 0; column < 2; ++column)
            {
                int32_t s = m_followedHeight;
                if (s < 0)
                {
                    int32_t sum = 0;
                    // Index 2 of the block is the cell's own corner, so a window starting at row
                    // is centred on corner y + row.
                    for (int32_t by = row; by < row + 5; ++by)
                    {
                        for (int32_t bx = column; bx < column + 5; ++bx)
                            sum += block[by][bx];
                    }
                    s = sum / 25;
                }
                // The mean can only raise a corner. On flat ground of 250 at the world's top left
                // corner, 9 of the 25 values count, the mean is 90, and the corner stays at 250.
                corners[row][column] = std::max(s, Value(x + column, y + row));
            }
        }
    }

    // Held by reference, so the world info must outlive the sampler.
    const CameraWorldInfo& m_world;
    bool m_tunnel;
    int32_t m_followedHeight; // -1 when no object was followed
};

uint32_t RadiansToByte(float value)
{
    const float scaled = value * ByteAngleScale;
    // Values beyond the range of a 64-bit integer only come from damaged input; they count as 0.
    if (!(std::fabs(scaled) < 9.0e18f))
        return 0;
    // Going through a signed integer makes negative angles wrap: -0.1 scales to -4.07, truncates
    // to -4 and becomes 252. Half a turn gives 128.
    return static_cast<uint32_t>(static_cast<int64_t>(scaled)) & 255u;
}

float WrapYaw(float yaw)
{
    if (!std::isfinite(yaw))
        return 0.0f;
    // Whole turns at once for values many turns away, so that a damaged value cannot hold the loop.
    if (std::fabs(yaw) > 64.0f * FullTurn)
        yaw = std::fmod(yaw, FullTurn);
    // A value equal to FullTurn is kept, so the result lies in 0 to FullTurn with both ends
    // included. 7.0 becomes 0.71682 and -1.0 becomes 5.28318.
    while (yaw > FullTurn)
        yaw -= FullTurn;
    while (yaw < 0.0f)
        yaw += FullTurn;
    return yaw;
}

CCamera::CCamera(const CCamera& other)
{
    *this = other;
}

// The new reference is taken before the old one is released, so two cameras on the same object
// never drop its count in between. Fields are copied by hand: a new one must be added here, or
// copies will lack it. The copy constructor runs this too, so followed must already be null in a
// fresh camera.
CCamera& CCamera::operator=(const CCamera& other)
{
    if (this == &other)
        return *this;
    CRefObject* const previous = followed;
    CRefObject* const next = other.followed;
    if (next != nullptr)
        next->AddRef();
    // Every field but the reference is a plain value.
    fixedHeight = other.fixedHeight;
    groundX = other.groundX;
    groundY = other.groundY;
    eyeRange = other.eyeRange;
    height = other.height;
    x = other.x;
    y = other.y;
    distance = other.distance;
    pushX = other.pushX;
    pushY = other.pushY;
    heightSpeed = other.heightSpeed;
    yaw = other.yaw;
    yawByte = other.yawByte;
    pitchByte = other.pitchByte;
    pitch = other.pitch;
    heldPitch = other.heldPitch;
    perspective = other.perspective;
    cosYaw = other.cosYaw;
    sinYaw = other.sinYaw;
    negSinYaw = other.negSinYaw;
    cosYaw2 = other.cosYaw2;
    cosPitch = other.cosPitch;
    sinPitch = other.sinPitch;
    negSinPitch = other.negSinPitch;
    cosPitch2 = other.cosPitch2;
    projScale = other.projScale;
    tunnel = other.tunnel;
    world = other.world;
    targetX = other.targetX;
    targetY = other.targetY;
    targetDistance = other.targetDistance;
    targetYaw = other.targetYaw;
    targetPitch = other.targetPitch;
    stepX = other.stepX;
    stepY = other.stepY;
    stepDistance = other.stepDistance;
    stepYaw = other.stepYaw;
    stepPitch = other.stepPitch;
    transitionActive = other.transitionActive;
    transitionTicks = other.transitionTicks;
    followDirection = other.followDirection;
    snapHeight = other.snapHeight;
    shakeStrength = other.shakeStrength;
    shakeHold = other.shakeHold;
    // Switched before the release, so the camera no longer points at the old object if that
    // release destroys it.
    followed = next;
    if (previous != nullptr)
        previous->Release();
    return *this;
}

CCamera::~CCamera()
{
    SetFollowed(nullptr);
}

void CCamera::SetFollowed(CRefObject* object)
{
    if (object != nullptr)
        object->AddRef();
    AdoptFollowed(object);
}

// Takes over a reference the caller already holds, without raising the count; the caller must not
// release it afterwards. SetFollowed is the variant that adds its own.
void CCamera::AdoptFollowed(CRefObject* object)
{
    CRefObject* const previous = followed;
    followed = object;
    if (previous != nullptr)
        previous->Release();
}

// The byte angle, sine and cosines are derived from yaw and must change with it. StepTransition
// writes yaw alone and relies on the SetView that follows to bring them back in step.
void CCamera::StoreYaw(float value)
{
    yaw = value;
    yawByte = RadiansToByte(value);
    cosYaw = std::cos(value);
    sinYaw = std::sin(value);
    negSinYaw = -sinYaw;
    cosYaw2 = cosYaw;
}

void CCamera::StorePitch(float value)
{
    pitch = value;
    pitchByte = RadiansToByte(value);
    cosPitch = std::cos(value);
    sinPitch = std::sin(value);
    negSinPitch = -sinPitch;
    cosPitch2 = cosPitch;
}

void CCamera::StoreGroundPoint()
{
    // The horizontal run of the view line over the height, height times the tangent of the pitch.
    // With yaw 0, height 2 and 45 degrees, q is -2, so groundX is -x and groundY is 2 - y.
    // cosPitch must not be 0.
    const float q = -(height / cosPitch) * sinPitch;
    groundX = q * sinYaw - x;
    groundY = -(q * cosYaw2) - y;
}

// A negative argument keeps the current value. Without force the call is dropped while a
// transition is active, so ordinary updates do not disturb it.
void CCamera::SetView(float newX, float newY, float newDistance, float newYaw, float newPitch, int32_t force)
{
    if (force == 0 && transitionActive != 0)
        return;
    CurrentWorldKeeper keeper;
    if (world >= 0)
        CameraWorld().SetCurrentWorld(world);

    if (newX < 0.0f)
        newX = x;
    if (newY < 0.0f)
        newY = y;
    if (newDistance < 0.0f)
        newDistance = distance;
    if (newYaw < 0.0f)
        newYaw = yaw;
    // Taken from heldPitch rather than pitch because that is the field a transition advances.
    if (newPitch < 0.0f)
        newPitch = heldPitch;

    const CActiveCameraSettings& settings = CProjection::GetActiveSettings();
    const CProjectionSwitches& switches = CProjection::GetSwitches();
    const bool locked = CameraWorld().IsCameraMovementDisabled();
    const float maxDistance = std::max(settings.zoomMax, switches.extendedMaxDistance);
    if (settings.viewAngleAuto != 0 && !locked)
    {
        // The distance follows the pitch: the highest angle gives zoomMin, the lowest maxDistance.
        // With angles 0.5 to 1.0, distances 10 to 30 and pitch 0.75 the result is 10 + 0.25 * 20 /
        // 0.5 = 20.
        const float range = settings.viewAngleMax - settings.viewAngleMin;
        // Without a range of angles every pitch is the highest one.
        newDistance = range != 0.0f ? settings.zoomMin +
                                          (settings.viewAngleMax - newPitch) * (maxDistance - settings.zoomMin) / range
                                    : settings.zoomMin;
    }

    if (switches.debug != 0 && CProjection::IsFirstCamera(this))
    {
        const float toUnits = 128.0f / 3.14159265f;
        CDebugScreen::PrintAt(3, 10,
                              StrFormat("X=%d, Y=%d, Distance=%d, AlphaAngle=%d, ViewAngle=%d          ",
                                        Truncate(newX), Truncate(newY), Truncate(newDistance),
                                        Truncate(newYaw * toUnits), Truncate(newPitch * toUnits)));
    }

    CameraWorldInfo info;
    const bool hasWorld = world >= 0 && CameraWorld().GetWorld(world, info);
    int32_t followedHeight = -1;
    if (hasWorld)
    {
        if (followed != nullptr)
        {
            FollowedPlace place;
            if (CameraWorld().GetVisiblePlace(followed, place))
            {
                newX = static_cast<float>(place.x) / 256.0f;
                newY = static_cast<float>(place.y) / 256.0f;
                // The low 13 bits of z are the height and the next three the level: 0x2100 is
                // height 256 on level 1.
                followedHeight = place.z & HeightMask;
                if (followDirection != 0)
                    newYaw = static_cast<float>(place.direction) * ByteToRadians;
                const int32_t level = (place.z >> 13) & 7;
                if (level != (tunnel != 0 ? 1 : 0))
                    CameraWorld().ShowWorldLevel(CProjection::GetCurrentViewIndex(), level == 0);
            }
            else if (!CameraWorld().IsAlive(followed))
            {
                // Dropped only when the object is no longer alive. One that is merely not visible
                // stays followed, and the camera keeps the requested position meanwhile.
                SetFollowed(nullptr);
            }
        }

        const int32_t margin = switches.border != 0 ? info.border : 0;
        // An upper limit of 0 means there is none.
        const float limitX1 = info.limitX1 != 0 ? static_cast<float>(info.limitX1) : NoLimit;
        const float limitY1 = info.limitY1 != 0 ? static_cast<float>(info.limitY1) : NoLimit;
        float xMin = std::max(static_cast<float>(info.left + margin + 1), static_cast<float>(info.limitX0));
        float xMax = std::min(static_cast<float>(info.right - 2 - margin), limitX1);
        float yMin = std::max(static_cast<float>(info.top + margin + 1), static_cast<float>(info.limitY0));
        float yMax = std::min(static_cast<float>(info.bottom - 2 - margin), limitY1);
        // A wide border in a small world can make the limits cross. With left 0, right 20 and
        // margin 12 they are 13 and 6, and the camera is held at the middle, 9.5.
        if (xMin > xMax)
            xMin = xMax = (xMin + xMax) / 2.0f;
        if (yMin > yMax)
            yMin = yMax = (yMin + yMax) / 2.0f;
        newX = Clamp(newX, xMin, xMax);
        newY = Clamp(newY, yMin, yMax);

        // The free range ends at 89 degrees, which keeps cosPitch above 0 for the divisions by it
        // below.
        if (switches.pitchLimit != 0 && !locked)
            newPitch = Clamp(newPitch, settings.viewAngleMin, settings.viewAngleMax);
        else
            newPitch = Clamp(newPitch, LowestFreePitch, HighestFreePitch);

        if (!locked)
        {
            // zoomMin is applied last, so it wins if it exceeds the maximum. While movement is
            // locked the requested distance stands.
            if (newDistance > maxDistance)
                newDistance = maxDistance;
            if (newDistance < settings.zoomMin)
                newDistance = settings.zoomMin;
        }
        newYaw = WrapYaw(newYaw);
    }

    // The angles are stored before the height is worked out, because the steps below use the new
    // cosPitch.
    StoreYaw(newYaw);
    StorePitch(newPitch);

    const CameraGroundSampler ground(info, tunnel, followedHeight);
    const float groundHeight = hasWorld ? ground.At(newX, newY) : 0.0f;

    distance = newDistance;
    // A one-time request: the height jumps to the ground instead of gliding there, and the flag
    // clears itself.
    if (snapHeight != 0)
    {
        height = groundHeight;
        snapHeight = 0;
    }
    const float heightMargin = locked ? 1.0f : settings.zoomMin;
    // Keeps the eye at least the margin above the ground without waiting for the glide. With
    // distance 10, cosPitch 0.5, height 0, margin 4 and ground 2, 5 is less than 6, so the height
    // becomes 2 at once.
    if (cosPitch * distance + height < heightMargin + groundHeight)
        height = groundHeight;
    const float rise = groundHeight - height;
    const float direction = rise > HeightTolerance ? 1.0f : (rise < -HeightTolerance ? -1.0f : 0.0f);
    // The force pushes towards the ground height and friction takes off a share of the last speed:
    // force 0.2 and friction 0.5 give speeds of 0.2, 0.1, 0.15 on the way up. Within the tolerance
    // there is no push and the speed dies away.
    heightSpeed = direction * settings.forceH - settings.frictionH * heightSpeed;
    if (std::fabs(heightSpeed) < settings.frictionH * 0.01f)
        heightSpeed = 0.0f;
    height += heightSpeed;
    // A fixed height of 0 or more overrides both the glide and the jump.
    if (fixedHeight >= 0.0f)
        height = fixedHeight;
    x = newX;
    y = newY;
    eyeRange = height / cosPitch + distance;

    if (hasWorld)
    {
        // Set before AvoidGround, which lowers pitch and heldPitch together when it has to.
        heldPitch = pitch;
        AvoidGround(ground);
    }
    // Has to come last, since AvoidGround may have changed the pitch it is derived from.
    StoreGroundPoint();
}

// Tests three points on the line from the looked-at point to the eye, at 0.69, 0.79 and 0.89 of
// the distance. While the ground is too close to one of them, the pitch drops by 0.01 degree,
// which turns the view towards straight down and lifts the point. A distance of 0 tests nothing.
void CCamera::AvoidGround(const CameraGroundSampler& ground)
{
    const CProjectionSwitches& switches = CProjection::GetSwitches();
    // Never below straight down the other way, so that a strange lower limit cannot keep the loop going.
    const float lowest =
        std::max(switches.pitchLimit != 0 ? CProjection::GetActiveSettings().viewAngleMin : 0.0f, -HighestFreePitch);
    for (float m = 0.69f * distance; m < 0.95f * distance; m += 0.1f * distance)
    {
        for (;;)
        {
            const float sampleX = x - m * sinYaw * sinPitch;
            const float sampleY = y + m * cosYaw * sinPitch;
            // Near or beyond the world's edge the point is given up, leaving the pitch as it is.
            if (!ground.Inside(sampleX, sampleY))
                break;
            // The required clearance grows with the point's share of the distance, from 0.69 to
            // 0.89.
            if (m * cosPitch + height >= ground.At(sampleX, sampleY) + m / distance)
                break;
            float lowered = pitch - PitchStep;
            // At the lower limit the pitch is set to exactly that limit and the point is given up,
            // clear or not, so the loop ends.
            const bool reached = lowered < lowest;
            if (reached)
                lowered = lowest;
            StorePitch(lowered);
            heldPitch = lowered;
            if (reached)
                break;
        }
    }
}

// Works out targets and equal steps per tick without moving the camera; StepTransition does the
// moving. Negative targets keep the current value, and positive selects the direction of the turn.
float CCamera::StartTransition(int32_t ticks, float toX, float toY, float toDistance, float toYaw, float toPitch,
                               int32_t positive)
{
    // Also keeps the divisions by count below valid.
    if (ticks < 1)
        ticks = 1;
    if (toX < 0.0f)
        toX = x;
    if (toY < 0.0f)
        toY = y;
    if (toDistance < 0.0f)
        toDistance = distance;
    if (toYaw < 0.0f)
        toYaw = yaw;
    if (toPitch < 0.0f)
        toPitch = pitch;
    toYaw = WrapYaw(toYaw);
    // WrapYaw may return FullTurn itself; here it becomes 0, so one direction has one target
    // value.
    if (toYaw >= FullTurn)
        toYaw -= FullTurn;

    const float count = static_cast<float>(ticks);
    transitionTicks = ticks;
    targetX = toX;
    targetY = toY;
    targetDistance = toDistance;
    targetYaw = toYaw;
    targetPitch = toPitch;
    stepX = (toX - x) / count;
    stepY = (toY - y) / count;
    stepDistance = (toDistance - distance) / count;
    stepPitch = (toPitch - pitch) / count;
    float turn = toYaw - yaw;
    // Gives the turn the requested sign even when that is the long way round. Upwards from 6.0 to
    // 0.5 is -5.5 + 6.28318 = 0.78318; downwards from 0.5 to 6.0 is -0.78318.
    if (positive != 0)
    {
        if (turn < 0.0f)
            turn += FullTurn;
    }
    else if (turn > 0.0f)
    {
        turn -= FullTurn;
    }
    stepYaw = turn / count;
    transitionActive = 1;
    return toPitch;
}

void CCamera::StepTransition()
{
    if (transitionActive == 0 || transitionTicks < 1)
        return;
    --transitionTicks;
    const auto approach = [](float& value, float step, float target)
    {
        const float next = value + step;
        // A step counts only if it ends nearer the target; otherwise the value lands on it. From 9
        // with step 2 and target 10, 11 is no nearer, so the value becomes 10.
        value = std::fabs(next - target) < std::fabs(value - target) ? next : target;
    };
    approach(x, stepX, targetX);
    approach(y, stepY, targetY);
    approach(distance, stepDistance, targetDistance);
    approach(heldPitch, stepPitch, targetPitch);
    const float nextYaw = yaw + stepYaw;
    // Yaw is tested for passing the target, not for getting nearer: going down from 0.5 to 6.0
    // first increases the difference, and the test used above would jump straight to the target.
    if ((stepYaw >= 0.0f && yaw <= targetYaw && targetYaw <= nextYaw) ||
        (stepYaw <= 0.0f && yaw >= targetYaw && targetYaw >= nextYaw))
        yaw = targetYaw;
    else
        yaw = nextYaw;

    const bool done = std::fabs(x - targetX) < TransitionTolerance && std::fabs(y - targetY) < TransitionTolerance &&
                      std::fabs(distance - targetDistance) < TransitionTolerance &&
                      std::fabs(yaw - targetYaw) < TransitionTolerance &&
                      std::fabs(heldPitch - targetPitch) < TransitionTolerance;
    transitionActive = done ? 0 : 1;
    // Every -1 keeps the value just stepped, and force is needed because the transition may still
    // be active.
    SetView(-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 1);
}
