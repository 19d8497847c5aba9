#pragma once

#include <cstdint>

class CRefObject;
class CameraGroundSampler;

// What a view looks at: a target point on a world, a distance, a yaw and a pitch, with the values derived from them
// that the projection reads. Positions are in cells, heights in cells, angles in radians.
class CCamera
{
public:
    CCamera() = default;
    // Copies take their own reference on the followed object.
    CCamera(const CCamera& other);
    CCamera& operator=(const CCamera& other);
    ~CCamera();

    // Sets and constrains the camera; a negative value keeps the current one (the pitch starts from heldPitch).
    // Without force nothing happens while a transition runs. Every frame calls it with all values negative.
    void SetView(float newX, float newY, float newDistance, float newYaw, float newPitch, int32_t force);
    // One tick of a scripted transition.
    void StepTransition();
    // Starts a transition over ticks (1 or more) to the given values (negative keeps); positive turns the yaw the
    // positive way. Answers the pitch used.
    float StartTransition(int32_t ticks, float toX, float toY, float toDistance, float toYaw, float toPitch,
                          int32_t positive);

    // Replaces the followed object (null drops it), taking a reference on the new one.
    void SetFollowed(CRefObject* object);
    // Takes over a reference the caller owns.
    void AdoptFollowed(CRefObject* object);
    CRefObject* GetFollowed() const { return followed; }

    float fixedHeight = -1.0f; // the target height is forced to this when 0 or more
    float groundX = 0.0f;      // negated x of the point where the line of sight meets height 0
    float groundY = 0.0f;      // negated y of that point
    float eyeRange = 0.0f;     // distance from the eye to that point
    float height = 8.0f;       // smoothed ground height under the target
    float x = 0.0f;
    float y = 0.0f;
    float distance = 10.0f;
    float pushX = 0.0f; // push speed along the side axis (cos yaw, sin yaw)
    float pushY = 0.0f; // push speed along the forward axis (-sin yaw, cos yaw)
    float heightSpeed = 0.0f;
    float yaw = 0.0f; // 0 .. 2 pi
    uint32_t yawByte = 0;
    uint32_t pitchByte = 0;
    float pitch = 0.0f;     // tilt from the vertical used for drawing
    float heldPitch = 0.0f; // the pitch later changes start from
    float perspective = 0.0f;
    float cosYaw = 0.0f;
    float sinYaw = 0.0f;
    float negSinYaw = 0.0f;
    float cosYaw2 = 0.0f;
    float cosPitch = 0.0f;
    float sinPitch = 0.0f;
    float negSinPitch = 0.0f;
    float cosPitch2 = 0.0f;
    float projScale = 0.0f;
    int32_t tunnel = 0; // looks at the tunnel level, whose ground is the constant height 8 cells
    int32_t world = -1;
    float targetX = 0.0f;
    float targetY = 0.0f;
    float targetDistance = 0.0f;
    float targetYaw = 0.0f;
    float targetPitch = 0.0f;
    float stepX = 0.0f;
    float stepY = 0.0f;
    float stepDistance = 0.0f;
    float stepYaw = 0.0f;
    float stepPitch = 0.0f;
    int32_t transitionActive = 0;
    int32_t transitionTicks = 0;
    int32_t followDirection = 0; // the yaw follows the followed object's direction
    int32_t snapHeight = 0;      // the next SetView takes the ground height at once
    float shakeStrength = 0.0f;  // the frame shakes the camera by up to this / 18 cells
    int32_t shakeHold = 0;       // no shaking while not 0

private:
    void StoreYaw(float value);
    void StorePitch(float value);
    void StoreGroundPoint();
    // Lowers the pitch while the line of sight would pass below the ground before the target.
    void AvoidGround(const CameraGroundSampler& ground);

    CRefObject* followed = nullptr;
};

// The byte angle of an angle in radians: value x 256 / 2 pi truncated, low 8 bits.
uint32_t RadiansToByte(float value);
// An angle brought into 0 .. 6.28318 by whole turns.
float WrapYaw(float yaw);
