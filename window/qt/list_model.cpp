/*
 * Keeps list items as bytes in fixed blocks with an end offset per item. append writes into the
 * last block and queues a single publish to the event loop. publish then announces every row
 * appended since, as one insertion. index, rowCount and data show only published rows, so the view
 * never meets a row it was not told of. clear drops the blocks and resets the published count with
 * a model reset.
 */
#include "window/qt/list_model.h"

#include <QMetaObject>
#include <QSize>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

namespace orvane {

int ByteListModel::append(std::string_view text) {
  // Rows are ints, so the list stops at INT_MAX items and answers -1.
  if (ends_.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return -1;
  try {
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < text.size()) {
      Block block;
      // An item larger than a block gets one of its own size: a 3 MiB item makes a 3 MiB block.
      block.capacity = std::max(kBlockBytes, text.size());
      block.bytes.reset(new char[block.capacity]);
      // count() here is the index the item is about to take, as ends_ has not grown yet.
      block.first = count();
      blocks_.push_back(std::move(block));
    }
    // A block left empty by a failure below is filled by the next item: its first is still right.
    Block& block = blocks_.back();
    // Offsets restart in each block: with 10 bytes used and a 5-byte item, its end is 15.
    ends_.push_back(block.used + text.size());
    if (!text.empty()) std::memcpy(block.bytes.get() + block.used, text.data(), text.size());
    block.used += text.size();
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (!publish_queued_) {
    publish_queued_ = true;
    // Queued, so the appends of a whole handler cost the view one insertion once control returns.
    QMetaObject::invokeMethod(this, &ByteListModel::publish, Qt::QueuedConnection);
  }
  return static_cast<int>(ends_.size()) - 1;
}

void ByteListModel::clear() {
  beginResetModel();
  blocks_.clear();
  blocks_.shrink_to_fit();
  ends_.clear();
  ends_.shrink_to_fit();
  published_ = 0;
  endResetModel();
}

std::string_view ByteListModel::item(int index) const {
  if (index < 0 || index >= count()) return {};
  // The item's block is the last one whose first item is not after it.
  const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                                      [](int i, const Block& b) { return i < b.first; });
  const Block& block = *std::prev(after);
  // Example: a block whose first is 7; item 7 starts at 0, item 8 at ends_[7].
  const std::uint64_t begin = index == block.first ? 0 : ends_[index - 1];
  return std::string_view(block.bytes.get() + begin, ends_[index] - begin);
}

void ByteListModel::publish() {
  publish_queued_ = false;
  // Nothing to do after a clear, or when a publish has already covered every item.
  if (published_ >= count()) return;
  beginInsertRows(QModelIndex(), published_, count() - 1);
  published_ = count();
  endInsertRows();
}

QModelIndex ByteListModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || row >= published_ || column != 0 || parent.isValid()) return {};
  return createIndex(row, column);
}

int ByteListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : published_;
}

QVariant ByteListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= published_) return {};
  if (role == Qt::DisplayRole) {
    const std::string_view text = item(index.row());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  if (role == Qt::SizeHintRole) return QSize(1, row_height_);
  return {};
}

}  // namespace orvane
