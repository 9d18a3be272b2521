#pragma once
// Keys and their values handed to a settings write as spans of text the caller keeps over the
// call, so a long list is written without a copy of each of its texts.
#include <QByteArrayView>

#include <utility>
#include <vector>

namespace kadrix {

using IniKeyViews = std::vector<std::pair<QByteArrayView, QByteArrayView>>;

} // namespace kadrix
