#pragma once
// A sequence of row numbers in an index's order, kept in blocks of at most kBlockMax numbers
// with a Fenwick tree over the block sizes: reading by position, inserting and erasing one
// number cost a search in the tree (logarithmic) and a move inside one block (bounded), so an
// edited row never moves half of a big table. Appending at the end fills the last block.
// Reading neighbouring positions (a cursor walking) reuses the block found last.
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace trv::memtable_detail {

class RowOrder
{
public:
    static constexpr size_t kBlockMax = 1024;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void clear()
    {
        blocks_.clear();
        tree_.clear();
        size_ = 0;
        hintBlock_ = 0;
        hintStart_ = 0;
    }

    template<class It> void assign(It first, It last)
    {
        clear();
        for (; first != last; ++first)
            appendRaw(*first);
        rebuildTree();
    }

    void push_back(quint32 v)
    {
        if (blocks_.empty() || blocks_.back().size() >= kBlockMax) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlockMax);
            blocks_.back().push_back(v);
            ++size_;
            rebuildTree();
            return;
        }
        blocks_.back().push_back(v);
        ++size_;
        add(blocks_.size() - 1, 1);
    }

    quint32 operator[](size_t pos) const
    {
        locate(pos);
        return blocks_[hintBlock_][pos - hintStart_];
    }

    // Inserts `v` before position `pos` (pos == size() appends).
    void insert(size_t pos, quint32 v)
    {
        if (pos >= size_) {
            push_back(v);
            return;
        }
        locate(pos);
        std::vector<quint32> &b = blocks_[hintBlock_];
        b.insert(b.begin() + std::ptrdiff_t(pos - hintStart_), v);
        ++size_;
        if (b.size() > kBlockMax)
            split(hintBlock_);
        else
            add(hintBlock_, 1);
    }

    void erase(size_t pos)
    {
        if (pos >= size_)
            return;
        locate(pos);
        std::vector<quint32> &b = blocks_[hintBlock_];
        b.erase(b.begin() + std::ptrdiff_t(pos - hintStart_));
        --size_;
        if (b.empty()) {
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(hintBlock_));
            rebuildTree();
        } else {
            add(hintBlock_, -1);
        }
    }

    // The first position whose number `below(number)` is false; the numbers must be ordered so
    // that `below` holds for a prefix of them.
    template<class Below> size_t partitionPoint(Below below) const
    {
        size_t lo = 0, hi = blocks_.size();
        while (lo < hi) { // the first block whose last number is not below
            const size_t mid = lo + (hi - lo) / 2;
            if (below(blocks_[mid].back()))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == blocks_.size())
            return size_;
        const std::vector<quint32> &b = blocks_[lo];
        const auto it = std::partition_point(b.begin(), b.end(), below);
        return prefix(lo) + size_t(it - b.begin());
    }

    // Calls f(number) for every number in order.
    template<class F> void forEach(F f) const
    {
        for (const auto &b : blocks_)
            for (quint32 v : b)
                f(v);
    }

    // Replaces every number v by map[v].
    template<class Map> void renumber(const Map &map)
    {
        for (auto &b : blocks_)
            for (quint32 &v : b)
                v = map[v];
    }

    // The position of number `v` among the positions [from, size()), scanning forward; or -1.
    qsizetype findFrom(size_t from, quint32 v) const
    {
        if (from >= size_)
            return -1;
        locate(from);
        size_t start = hintStart_;
        for (size_t bi = hintBlock_; bi < blocks_.size(); ++bi) {
            const std::vector<quint32> &b = blocks_[bi];
            for (size_t i = bi == hintBlock_ ? from - start : 0; i < b.size(); ++i)
                if (b[i] == v)
                    return qsizetype(start + i);
            start += b.size();
        }
        return -1;
    }

private:
    void appendRaw(quint32 v)
    {
        if (blocks_.empty() || blocks_.back().size() >= kBlockMax / 2) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlockMax);
        }
        blocks_.back().push_back(v);
        ++size_;
    }

    void split(size_t bi)
    {
        std::vector<quint32> &b = blocks_[bi];
        std::vector<quint32> tail(b.begin() + std::ptrdiff_t(b.size() / 2), b.end());
        tail.reserve(kBlockMax);
        b.resize(b.size() / 2);
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(bi + 1), std::move(tail));
        rebuildTree();
    }

    // Fenwick tree: tree_[i] (1-based) holds the sizes of blocks (i - lowbit(i), i].
    void rebuildTree()
    {
        const size_t n = blocks_.size();
        tree_.assign(n + 1, 0);
        for (size_t i = 1; i <= n; ++i) {
            tree_[i] += blocks_[i - 1].size();
            const size_t up = i + (i & (~i + 1));
            if (up <= n)
                tree_[up] += tree_[i];
        }
        hintBlock_ = 0;
        hintStart_ = 0;
    }

    void add(size_t bi, std::ptrdiff_t delta)
    {
        for (size_t i = bi + 1; i < tree_.size(); i += i & (~i + 1))
            tree_[i] = size_t(std::ptrdiff_t(tree_[i]) + delta);
        // The block found last keeps its start unless the change was before it.
        if (bi < hintBlock_)
            hintStart_ = size_t(std::ptrdiff_t(hintStart_) + delta);
    }

    // The number of rows in the blocks before block `bi`.
    size_t prefix(size_t bi) const
    {
        size_t s = 0;
        for (size_t i = bi; i > 0; i -= i & (~i + 1))
            s += tree_[i];
        return s;
    }

    // Sets the hint to the block holding position `pos` (< size()).
    void locate(size_t pos) const
    {
        if (hintBlock_ < blocks_.size()) {
            if (pos >= hintStart_ && pos - hintStart_ < blocks_[hintBlock_].size())
                return;
            const size_t nextStart = hintStart_ + blocks_[hintBlock_].size();
            if (pos >= nextStart && hintBlock_ + 1 < blocks_.size() &&
                pos - nextStart < blocks_[hintBlock_ + 1].size()) {
                ++hintBlock_;
                hintStart_ = nextStart;
                return;
            }
        }
        // Descends the tree: the largest block count whose rows all lie before `pos`.
        size_t bi = 0, before = 0;
        size_t step = 1;
        while (step * 2 < tree_.size())
            step *= 2;
        for (; step > 0; step /= 2)
            if (bi + step < tree_.size() && before + tree_[bi + step] <= pos) {
                bi += step;
                before += tree_[bi];
            }
        hintBlock_ = bi;
        hintStart_ = before;
    }

    std::vector<std::vector<quint32>> blocks_;
    std::vector<size_t> tree_;
    size_t size_ = 0;
    // The block found last and the position of its first number: a cursor's next step is
    // found without the tree. Mutable like a cursor; a table is used from one thread.
    mutable size_t hintBlock_ = 0;
    mutable size_t hintStart_ = 0;
};

} // namespace trv::memtable_detail
