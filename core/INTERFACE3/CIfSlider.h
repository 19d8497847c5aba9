#pragma once

#include "core/INTERFACE3/CIfControl.h"

#include <cstdint>

class CIfDialog;

// Notification codes of the value controls, sent with the control's id and the new position.
enum : int32_t
{
    IfNotifyPositionChanging = 276, // while the thumb is dragged or an arrow zone repeats
    IfNotifyPositionSettled = 277,  // once the position is settled
};

// The common base of the controls with a draggable thumb on a track: thumb geometry, hit zones, dragging and the
// repetition of the arrow zones. Positions are fractions 0..1 of the track; the derived controls turn them into
// their own integer positions (Snap, OnChange).
class CIfSlider : public CIfControl
{
public:
    // Flag bits.
    inline static constexpr uint32_t VerticalFlag = 0x10000;
    inline static constexpr uint32_t PageZonesAreArrowsFlag = 0x20000;
    // Hit zones along the axis.
    inline static constexpr int32_t ZoneThumb = 0;
    inline static constexpr int32_t ZoneBeforeTrack = 1;
    inline static constexpr int32_t ZoneBeforeThumb = 2;
    inline static constexpr int32_t ZoneAfterThumb = -2;
    inline static constexpr int32_t ZoneAfterTrack = -1;

    CIfSlider() = default;
    ~CIfSlider() override;

    // Creates the control, its track and its thumb; 0 when the control cannot be created.
    int32_t Create(uint32_t flags, const SIfRect& rect, CIfDialog* parent, int32_t id, uint32_t createFlags,
                   CIfStyleSet* styleSet, CIfStyleSet* thumbStyleSet);
    using CIfControl::Create;

    void SetRepeatInterval(int32_t interval) { m_nRepeat = interval > 0 ? interval : 1; }
    int32_t GetRepeatInterval() const { return m_nRepeat; }
    // Moves the thumb to a fraction of the track.
    void SetFraction(float fraction);
    float GetFraction() const { return m_fPos; }
    // The zone of a point along the axis (see the Zone constants).
    int32_t HitZone(int32_t x, int32_t y) const;
    int32_t IsVertical() const { return (m_flags & VerticalFlag) != 0 ? 1 : 0; }
    CIfWindow* GetThumb() const { return m_pThumb; }
    int32_t GetTrackStart() const { return m_nTrackStart; }
    int32_t GetTrackLength() const { return m_nTrackLen; }
    int32_t GetThumbLength() const { return m_nThumbLen; }
    // The thumb's start along the axis.
    int32_t GetThumbStart() const { return m_nTrackStart + m_nThumbOffset; }

    CIfWindow* GetChild(int32_t index) override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMoved(int32_t dx, int32_t dy) override;
    // A hidden slider hides its thumb too.
    void Update() override;

    // The fraction of the nearest allowed position, or of the position one step away (direction 1 toward the
    // minimum, -1 toward the maximum).
    virtual float Snap(float fraction, int32_t /*direction*/) { return fraction; }
    // Takes a new fraction (final 0 while it moves, 1 once settled) and reports it.
    virtual int32_t OnChange(float /*fraction*/, int32_t /*final*/) { return 0; }

protected:
    // A press between the arrow zones and the thumb: a control with a page step moves by it and answers 1.
    virtual int32_t PageStep(int32_t /*zone*/) { return 0; }
    // Takes the parent's focus with capture, or gives the capture back.
    virtual void CaptureMouse(int32_t capture);

private:
    // The pointer's coordinate along the axis.
    int32_t Along(int32_t x, int32_t y) const { return IsVertical() != 0 ? y : x; }
    // The fraction of a thumb start, clamped to the track.
    float FractionOfThumbStart(int32_t start) const;
    void StepArrow(int32_t zone);

    CIfWindow* m_pThumb = nullptr;
    float m_fPos = -1.0f;
    int32_t m_nTrackLen = 0;
    int32_t m_nTrackStart = 0;
    int32_t m_nPressZone = 0;
    int32_t m_nLastRepeat = 0;
    int32_t m_nRepeat = 1;
    int32_t m_nThumbLen = 0;
    int32_t m_nThumbOffset = 0;
    bool m_captured = false;
};
