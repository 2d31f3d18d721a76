#pragma once

#include "icons.h"

#include <QString>

#include <array>

namespace corvane {

// The pages of the main screen, in navigation order.
enum class Page { connect, keys, test, help };

inline constexpr std::array allPages{Page::connect, Page::keys, Page::test, Page::help};

struct PageInfo {
    QString label;    // navigation item
    Icon icon;        // navigation symbol
    QString title;    // content title
    QString subtitle; // content subtitle
};

const PageInfo &pageInfo(Page page);

} // namespace corvane
