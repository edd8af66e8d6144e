/*
 * Keeps a byte per cell for where a surface was drawn on, and passes each report of drawing to the
 * grids registered in a shared table. A grid enters that table when constructed and leaves it when
 * destroyed; note_drawn finds the ones on the same surface and adds or merges into them.
 */
#include "platform/damage.h"

#include <algorithm>
#include <array>

namespace {

// The frame has two readers (the play frame's restore and the presentation); tests add a few.
std::array<DamageGrid*, 8> watchers{};

}  // namespace

DamageGrid::DamageGrid(SDL_Surface* watched)
    : surface_(watched),
      cols_((watched->w + cell - 1) / cell),
      rows_((watched->h + cell - 1) / cell),
      cells_(static_cast<size_t>(cols_ * rows_), 0),
      taken_(cells_.size(), 0) {
    for (DamageGrid*& w : watchers) {
        if (!w) {
            w = this;
            return;
        }
    }
    add_all();  // no room to be told: a grid that cannot watch says everything changed
}

DamageGrid::~DamageGrid() {
    for (DamageGrid*& w : watchers) {
        // Frees the place for a later grid, and keeps note_drawn from calling a destroyed one.
        if (w == this) w = nullptr;
    }
}

void DamageGrid::add(SDL_Rect rect) {
    const int left = std::max(rect.x, 0), top = std::max(rect.y, 0);
    const int right = std::min(rect.x + rect.w, surface_->w), bottom = std::min(rect.y + rect.h, surface_->h);
    if (left >= right || top >= bottom) return;
    // The far edge is exclusive, hence the - 1: x 10, w 10 marks columns 0 and 1, while x 0, w 16
    // marks column 0 alone.
    for (int r = top / cell; r <= (bottom - 1) / cell; ++r) {
        for (int c = left / cell; c <= (right - 1) / cell; ++c) {
            uint8_t& marked = cells_[static_cast<size_t>(r * cols_ + c)];
            // Counts a cell only when newly marked, so that count_ stays the number of marked
            // cells.
            count_ += marked ? 0 : 1;
            marked = 1;
        }
    }
}

void DamageGrid::add_all() {
    std::fill(cells_.begin(), cells_.end(), 1);
    count_ = static_cast<int>(cells_.size());
}

void DamageGrid::merge(const DamageGrid& other) {
    if (other.cells_.size() != cells_.size()) return add_all();
    for (size_t i = 0; i < cells_.size(); ++i) {
        // Must come before the OR, which hides whether the cell was new.
        count_ += (other.cells_[i] && !cells_[i]) ? 1 : 0;
        cells_[i] |= other.cells_[i];
    }
}

// Answers by whole cells: a mark left by pixels 0 to 3 also meets a rectangle over pixels 12 to
// 15.
bool DamageGrid::touches(SDL_Rect rect) const {
    if (count_ == 0) return false;
    const int left = std::max(rect.x, 0), top = std::max(rect.y, 0);
    const int right = std::min(rect.x + rect.w, surface_->w), bottom = std::min(rect.y + rect.h, surface_->h);
    if (left >= right || top >= bottom) return false;
    for (int r = top / cell; r <= (bottom - 1) / cell; ++r) {
        for (int c = left / cell; c <= (right - 1) / cell; ++c) {
            if (cells_[static_cast<size_t>(r * cols_ + c)]) return true;
        }
    }
    return false;
}

void DamageGrid::clear() {
    if (count_ == 0) return;
    std::fill(cells_.begin(), cells_.end(), 0);
    count_ = 0;
}

void note_drawn(SDL_Surface* surface, SDL_Rect rect) {
    for (DamageGrid* w : watchers) {
        if (w && w->surface() == surface) w->add(rect);
    }
}

void note_drawn(const DamageGrid& grid) {
    for (DamageGrid* w : watchers) {
        if (w && w != &grid && w->surface() == grid.surface()) w->merge(grid);
    }
}
