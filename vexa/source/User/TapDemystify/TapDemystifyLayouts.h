// The seven camera layouts of the tap geometry: taps that do not interleave (one tap, column bands, row bands, a 2x2
// grid) and taps that interleave pixel by pixel or line by line.
#pragma once

#include "vexa/source/User/TapDemystify/TapDemystify.h"

/// One tap.
class TapDemystifyNormal final : public TapDemystify
{
public:
    explicit TapDemystifyNormal(TapGeometryHost* unit) : TapDemystify(unit) {}
    Rect GetSyncRect() const override;
    Rect Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
               int32_t& status) override;
    void CalcTapRects(int32_t& status) override;
    void CalcQuadRects(int32_t& status) override;
    /// In field mode the window's top counts field lines.
    Rect ScaleAcqRect(const Rect& rect, bool reverse) const override;
};

/// Taps side by side, each a column band of the full height.
class TapDemystifyLeftRight final : public TapDemystify
{
public:
    explicit TapDemystifyLeftRight(TapGeometryHost* unit) : TapDemystify(unit) {}
    Rect GetSyncRect() const override;
    Rect Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
               int32_t& status) override;
    void CalcTapRects(int32_t& status) override;
    void CalcQuadRects(int32_t& status) override;
};

/// Taps one above the other, each a row band of the full width.
class TapDemystifyTopBottom final : public TapDemystify
{
public:
    explicit TapDemystifyTopBottom(TapGeometryHost* unit) : TapDemystify(unit) {}
    Rect GetSyncRect() const override;
    Rect Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
               int32_t& status) override;
    void CalcTapRects(int32_t& status) override;
    void CalcQuadRects(int32_t& status) override;
};

/// Four equal taps in a 2x2 grid.
class TapDemystifyFourQuadrant final : public TapDemystify
{
public:
    explicit TapDemystifyFourQuadrant(TapGeometryHost* unit) : TapDemystify(unit) {}
    Rect GetSyncRect() const override;
    Rect Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
               int32_t& status) override;
    void CalcTapRects(int32_t& status) override;
    void CalcQuadRects(int32_t& status) override;
};

/// All taps over the same image, interleaved pixel by pixel.
class TapDemystifyAdjacent final : public TapDemystify
{
public:
    explicit TapDemystifyAdjacent(TapGeometryHost* unit) : TapDemystify(unit) {}
    Rect GetSyncRect() const override;
    Rect Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
               int32_t& status) override;
    void CalcTapRects(int32_t& status) override;
    void CalcQuadRects(int32_t& status) override;
};

/// A left and a right half, each covered by half of the taps interleaved pixel by pixel.
class TapDemystifySplitAdjacent final : public TapDemystify
{
public:
    explicit TapDemystifySplitAdjacent(TapGeometryHost* unit) : TapDemystify(unit) {}
    Rect GetSyncRect() const override;
    Rect Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
               int32_t& status) override;
    void CalcTapRects(int32_t& status) override;
    void CalcQuadRects(int32_t& status) override;
};

/// All taps over the same image, interleaved line by line.
class TapDemystifyStacked final : public TapDemystify
{
public:
    explicit TapDemystifyStacked(TapGeometryHost* unit) : TapDemystify(unit) {}
    Rect GetSyncRect() const override;
    Rect Reset(bool clip, const Rect& region, const Rect& window, uint32_t hScale, uint32_t vScale,
               int32_t& status) override;
    void CalcTapRects(int32_t& status) override;
    void CalcQuadRects(int32_t& status) override;
};
