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
      row_marks_(static_cast<size_t>(rows_), 0),
      taken_(cells_.size(), 0) {
    marked_.reserve(cells_.size());  // never grows again: marking allocates nothing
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
        if (w == this) w = nullptr;
    }
}

void DamageGrid::add(SDL_Rect rect) {
    const int left = std::max(rect.x, 0), top = std::max(rect.y, 0);
    const int right = std::min(rect.x + rect.w, surface_->w), bottom = std::min(rect.y + rect.h, surface_->h);
    if (left >= right || top >= bottom) return;
    for (int r = top / cell; r <= (bottom - 1) / cell; ++r) {
        for (int c = left / cell; c <= (right - 1) / cell; ++c) mark(static_cast<size_t>(r * cols_ + c));
    }
}

void DamageGrid::mark(size_t at) {
    if (cells_[at]) return;
    cells_[at] = 1;
    marked_.push_back(static_cast<uint32_t>(at));
    ++row_marks_[at / static_cast<size_t>(cols_)];
    ++count_;
}

void DamageGrid::add_all() {
    for (size_t at = 0; at < cells_.size(); ++at) mark(at);
}

void DamageGrid::merge(const DamageGrid& other) {
    if (other.cells_.size() != cells_.size()) return add_all();
    for (const uint32_t at : other.marked_) mark(at);
}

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
    for (const uint32_t at : marked_) cells_[at] = 0;
    std::fill(row_marks_.begin(), row_marks_.end(), 0);
    marked_.clear();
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
