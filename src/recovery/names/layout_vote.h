// Picks where a volume's clusters lie by how many directories each layout
// puts at a place where their entries were found.
#pragma once

#include <cstddef>
#include <optional>

namespace names {

// The boot record's layout unless another places more directories; another
// only when it places at least two, so that one stray entry decides nothing.
template <class Layout>
class layout_vote {
public:
    layout_vote(std::optional<Layout> boot, size_t placed_by_boot)
        : best_(boot), best_placed_(boot ? placed_by_boot : 1)
    {
    }

    void offer(const Layout& layout, size_t placed)
    {
        if (placed > best_placed_) {
            best_ = layout;
            best_placed_ = placed;
        }
    }
    const std::optional<Layout>& best() const { return best_; }

private:
    std::optional<Layout> best_;
    size_t best_placed_;
};

} // namespace names
