// The game's source of chance. Tests swap in ScriptedRandom to fix every draw in order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <utility>
#include <vector>

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual int64_t randint(int64_t a, int64_t b) = 0;    // a..b inclusive
    virtual int64_t randrange(int64_t a, int64_t b) = 0;  // a..b-1
    virtual size_t choice_index(size_t n) = 0;            // uniform index below n
    virtual std::vector<size_t> choices_index(size_t n, size_t k) = 0;  // k with replacement
    virtual size_t weighted_index(const std::vector<double>& weights) = 0;
    virtual std::vector<size_t> shuffled_order(size_t n) = 0;  // a permutation of 0..n-1
};

// The source every rule draws from; the system one unless a test installed another.
RandomSource& rng();
// nullptr puts the system source back.
void set_random_source(RandomSource* source);

template <class T>
const T& choice(const std::vector<T>& items) {
    return items[rng().choice_index(items.size())];
}

template <class T>
std::vector<T> choices(const std::vector<T>& items, size_t k) {
    std::vector<T> out;
    out.reserve(k);
    for (size_t i : rng().choices_index(items.size(), k)) out.push_back(items[i]);
    return out;
}

template <class T>
void shuffle(std::vector<T>& items) {
    std::vector<T> out;
    out.reserve(items.size());
    for (size_t i : rng().shuffled_order(items.size())) out.push_back(items[i]);
    items = std::move(out);
}

// The real draws, from an engine with a known seed: the game seeds it from the system, tools and
// long tests with a fixed number so that a run can be repeated exactly.
class SeededRandom : public RandomSource {
public:
    explicit SeededRandom(uint64_t seed) : engine_(seed) {}

    int64_t randint(int64_t a, int64_t b) override;
    int64_t randrange(int64_t a, int64_t b) override;
    size_t choice_index(size_t n) override;
    std::vector<size_t> choices_index(size_t n, size_t k) override;
    size_t weighted_index(const std::vector<double>& weights) override;
    std::vector<size_t> shuffled_order(size_t n) override;

private:
    std::mt19937_64 engine_;
};

// Hands out prepared values in order, one per draw (k per choices_index, n per shuffled_order,
// giving the new order). Throws std::logic_error when a value does not fit the draw or runs out.
class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<int64_t> draws = {});
    void add(std::vector<int64_t> draws);
    size_t remaining() const { return draws_.size(); }

    int64_t randint(int64_t a, int64_t b) override;
    int64_t randrange(int64_t a, int64_t b) override;
    size_t choice_index(size_t n) override;
    std::vector<size_t> choices_index(size_t n, size_t k) override;
    size_t weighted_index(const std::vector<double>& weights) override;
    std::vector<size_t> shuffled_order(size_t n) override;

private:
    int64_t next(int64_t lo, int64_t hi, const char* draw);
    std::deque<int64_t> draws_;
};

// Installs a source for the lifetime of a scope and restores the system one afterwards.
class RandomScope {
public:
    explicit RandomScope(RandomSource& source) { set_random_source(&source); }
    ~RandomScope() { set_random_source(nullptr); }
    RandomScope(const RandomScope&) = delete;
    RandomScope& operator=(const RandomScope&) = delete;
};
