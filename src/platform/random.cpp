/*
 * Supplies random draws through one interchangeable source: rng() hands out the installed one, or
 * a system-seeded generator when none is set. SeededRandom feeds standard distributions from a
 * single engine, so the order of calls affects later results. ScriptedRandom answers the same
 * calls from a queue, passing its values through next(), which checks them against the range the
 * draw allows.
 */
#include "platform/random.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>

int64_t SeededRandom::randint(int64_t a, int64_t b) { return std::uniform_int_distribution<int64_t>(a, b)(engine_); }

int64_t SeededRandom::randrange(int64_t a, int64_t b) { return randint(a, b - 1); }

// n must be at least 1, since n - 1 wraps round for an unsigned 0.
size_t SeededRandom::choice_index(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(engine_); }

std::vector<size_t> SeededRandom::choices_index(size_t n, size_t k) {
    std::vector<size_t> out(k);
    for (auto& i : out) i = choice_index(n);
    return out;
}

size_t SeededRandom::weighted_index(const std::vector<double>& weights) {
    return std::discrete_distribution<size_t>(weights.begin(), weights.end())(engine_);
}

std::vector<size_t> SeededRandom::shuffled_order(size_t n) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::shuffle(order.begin(), order.end(), engine_);
    return order;
}

namespace {

SeededRandom& system_source() {
    // Built on the first draw that needs it and kept until the program ends.
    static SeededRandom source(std::random_device{}());
    return source;
}

// Not owned: whoever installs a source must keep it alive until it is replaced.
RandomSource* current = nullptr;

}  // namespace

RandomSource& rng() { return current ? *current : system_source(); }

void set_random_source(RandomSource* source) { current = source; }

ScriptedRandom::ScriptedRandom(std::vector<int64_t> draws) { add(std::move(draws)); }

void ScriptedRandom::add(std::vector<int64_t> draws) {
    draws_.insert(draws_.end(), draws.begin(), draws.end());
}

int64_t ScriptedRandom::next(int64_t lo, int64_t hi, const char* draw) {
    if (draws_.empty()) throw std::logic_error(std::string("script ran out at a draw of ") + draw);
    int64_t v = draws_.front();
    if (v < lo || v > hi) {
        throw std::logic_error(std::string("scripted ") + std::to_string(v) + " does not fit " + draw +
                               " in " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    // Taken off only after the range check, so a value that does not fit stays at the front.
    draws_.pop_front();
    return v;
}

int64_t ScriptedRandom::randint(int64_t a, int64_t b) { return next(a, b, "randint"); }

int64_t ScriptedRandom::randrange(int64_t a, int64_t b) { return next(a, b - 1, "randrange"); }

size_t ScriptedRandom::choice_index(size_t n) {
    return static_cast<size_t>(next(0, static_cast<int64_t>(n) - 1, "choice"));
}

std::vector<size_t> ScriptedRandom::choices_index(size_t n, size_t k) {
    std::vector<size_t> out(k);
    for (auto& i : out) i = static_cast<size_t>(next(0, static_cast<int64_t>(n) - 1, "choices"));
    return out;
}

size_t ScriptedRandom::weighted_index(const std::vector<double>& weights) {
    return static_cast<size_t>(next(0, static_cast<int64_t>(weights.size()) - 1, "weighted choice"));
}

std::vector<size_t> ScriptedRandom::shuffled_order(size_t n) {
    std::vector<size_t> order(n);
    std::vector<bool> seen(n, false);
    for (auto& i : order) {
        i = static_cast<size_t>(next(0, static_cast<int64_t>(n) - 1, "shuffle"));
        // In-range values without a repeat must form a permutation: for n = 3, the script 2, 0, 2
        // throws at its third value.
        if (seen[i]) throw std::logic_error("scripted shuffle repeats an index");
        seen[i] = true;
    }
    return order;
}
