#pragma once
// An owning list of objects: removing or clearing entries frees them. Sorted with a three-way comparison
// (negative: first goes first); entries that compare equal end in no defined order.

#include <algorithm>
#include <memory>
#include <vector>

template <class T>
class TObjectList
{
public:
    using Compare = int (*)(const T *first, const T *second);

    TObjectList() = default;
    TObjectList(TObjectList &&) noexcept = default;
    TObjectList &operator=(TObjectList &&) noexcept = default;
    TObjectList(const TObjectList &) = delete;
    TObjectList &operator=(const TObjectList &) = delete;
    virtual ~TObjectList() = default;

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    T *at(int index) const { return m_items.at(size_t(index)).get(); }
    T *operator[](int index) const { return at(index); }
    T *first() const { return m_items.empty() ? nullptr : m_items.front().get(); }
    T *last() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    int indexOf(const T *item) const
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].get() == item)
                return int(i);
        }
        return -1;
    }

    // The list takes ownership; returns the entry.
    T *add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    T *insert(int index, std::unique_ptr<T> item)
    {
        return m_items.insert(m_items.begin() + index, std::move(item))->get();
    }
    // Frees the entry.
    void removeAt(int index) { m_items.erase(m_items.begin() + index); }
    // Hands the entry back to the caller without freeing it.
    std::unique_ptr<T> takeAt(int index)
    {
        std::unique_ptr<T> item = std::move(m_items.at(size_t(index)));
        m_items.erase(m_items.begin() + index);
        return item;
    }
    void clear() { m_items.clear(); }

    void sort(Compare compare)
    {
        std::sort(m_items.begin(), m_items.end(),
                  [compare](const std::unique_ptr<T> &a, const std::unique_ptr<T> &b) {
                      return compare(a.get(), b.get()) < 0;
                  });
    }

    // Iteration yields the entries as plain pointers.
    class const_iterator
    {
    public:
        using Base = typename std::vector<std::unique_ptr<T>>::const_iterator;
        explicit const_iterator(Base it) : m_it(it) {}
        T *operator*() const { return m_it->get(); }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_it == other.m_it; }
        bool operator!=(const const_iterator &other) const { return m_it != other.m_it; }

    private:
        Base m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};
