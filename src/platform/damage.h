// Where drawing touched a surface: a grid of 16-pixel cells, so that a frame can put back and
// present only the parts that may have changed instead of the whole picture.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

class DamageGrid {
public:
    static constexpr int cell = 16;  // pixels; small enough for a sprite, few enough to scan

    // Every drawing primitive of gfx/draw.cpp reports to the grids watching its surface.
    explicit DamageGrid(SDL_Surface* watched);
    ~DamageGrid();
    DamageGrid(const DamageGrid&) = delete;
    DamageGrid& operator=(const DamageGrid&) = delete;

    SDL_Surface* surface() const { return surface_; }
    void add(SDL_Rect rect);  // clipped to the surface
    void add_all();
    void merge(const DamageGrid& other);  // same surface size
    void clear();
    bool touches(SDL_Rect rect) const;  // whether any marked cell meets the rectangle
    bool empty() const { return count_ == 0; }
    // Share of the surface's cells marked, 0 to 1.
    double share() const { return static_cast<double>(count_) / static_cast<double>(cells_.size()); }

    // Calls f(rect) for every rectangle of marked cells, clipped to the surface: runs of cells
    // in a row, joined with the rows below that have the very same run.
    template <class F>
    void for_each(F f) const;

private:
    SDL_Surface* surface_;
    int cols_, rows_;
    std::vector<uint8_t> cells_;
    mutable std::vector<uint8_t> taken_;  // scratch of for_each, kept to save allocations
    int count_ = 0;
};

// Tells the grids watching a surface that a part of it was drawn on.
void note_drawn(SDL_Surface* surface, SDL_Rect rect);
// Tells every other grid watching the grid's surface what the grid holds.
void note_drawn(const DamageGrid& grid);

template <class F>
void DamageGrid::for_each(F f) const {
    if (count_ == 0) return;
    taken_.assign(cells_.size(), 0);
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < cols_; ++c) {
            const size_t at = static_cast<size_t>(r * cols_ + c);
            if (!cells_[at] || taken_[at]) continue;
            int end = c;
            while (end < cols_ && cells_[static_cast<size_t>(r * cols_ + end)]) ++end;
            auto same_run = [&](int row) {
                for (int k = c; k < end; ++k) {
                    const size_t i = static_cast<size_t>(row * cols_ + k);
                    if (!cells_[i] || taken_[i]) return false;
                }
                const bool open_left = c == 0 || !cells_[static_cast<size_t>(row * cols_ + c - 1)];
                const bool open_right = end == cols_ || !cells_[static_cast<size_t>(row * cols_ + end)];
                return open_left && open_right;
            };
            int bottom = r + 1;
            while (bottom < rows_ && same_run(bottom)) ++bottom;
            for (int row = r; row < bottom; ++row) {
                for (int k = c; k < end; ++k) taken_[static_cast<size_t>(row * cols_ + k)] = 1;
            }
            const int x = c * cell, y = r * cell;
            f(SDL_Rect{x, y, std::min(end * cell, surface_->w) - x, std::min(bottom * cell, surface_->h) - y});
            c = end - 1;
        }
    }
}
