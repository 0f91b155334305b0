/*
 * Keeps a list of drawing operations and, per pixel, the id of the one that set it last. A caller
 * adds an operation, then marks its pixels with the id returned; operations that no pixel names
 * are dropped when the list grows long. Dropping them renumbers the rest, so an id is good only
 * until the next add.
 */
#include "platform/drawing_record.hpp"

#include <algorithm>

namespace dplane::platform {

void DrawingRecord::reset(int w, int h) {
    owner_.assign(
        static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)), NONE);
    ops_.clear();
    texts_.clear();
    next_compact_ = FIRST_COMPACT;
}

void DrawingRecord::clear() {
    std::fill(owner_.begin(), owner_.end(), NONE);
    ops_.clear();
    texts_.clear();
    next_compact_ = FIRST_COMPACT;
}

uint32_t DrawingRecord::add(const DrawOp& op) {
    // No pixels, as in text mode: nothing is recorded.
    if (owner_.empty()) return RASTER;
    if (ops_.size() >= next_compact_) compact();
    if (ops_.size() >= MAX_OPS) return RASTER;
    ops_.push_back(op);
    // The id is the index plus one, which keeps 0 free for NONE.
    return static_cast<uint32_t>(ops_.size());
}

uint32_t DrawingRecord::add_text(DrawOp op, RecordedText text) {
    op.kind = DrawOp::Kind::Text;
    op.text = static_cast<uint32_t>(texts_.size());
    const uint32_t id = add(op);
    if (id != RASTER) texts_.push_back(std::move(text));
    return id;
}

void DrawingRecord::add_glyph(const RecordedGlyph& g) {
    // Only while the newest operation is a text that owns the last entry; otherwise the glyph is
    // dropped.
    if (!texts_.empty() && !ops_.empty() && ops_.back().kind == DrawOp::Kind::Text &&
        ops_.back().text + 1 == texts_.size())
        texts_.back().glyphs.push_back(g);
}

void DrawingRecord::own_span(std::size_t from, std::size_t n, uint32_t id) {
    std::fill_n(owner_.begin() + static_cast<std::ptrdiff_t>(from), n, id);
}

std::vector<bool> DrawingRecord::live() const {
    std::vector<bool> alive(ops_.size(), false);
    for (uint32_t o : owner_)
        if (o != NONE && o != RASTER) alive[o - 1] = true;
    return alive;
}

// Drops the hidden operations and renumbers the pixels; the next compaction
// waits until as many again have come, so that drawing stays linear.
void DrawingRecord::compact() {
    const std::vector<bool> alive = live();
    // Indexed by old id: if 2 of 1, 2, 3 is hidden, 1 stays 1 and 3 becomes 2.
    std::vector<uint32_t> renumber(ops_.size() + 1, NONE);
    std::vector<DrawOp> kept;
    std::vector<RecordedText> kept_texts;
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        if (!alive[i]) continue;
        DrawOp op = ops_[i];
        if (op.kind == DrawOp::Kind::Text) {
            kept_texts.push_back(std::move(texts_[op.text]));
            op.text = static_cast<uint32_t>(kept_texts.size() - 1);
        }
        kept.push_back(op);
        renumber[i + 1] = static_cast<uint32_t>(kept.size());
    }
    for (uint32_t& o : owner_)
        if (o != NONE && o != RASTER) o = renumber[o];
    ops_ = std::move(kept);
    texts_ = std::move(kept_texts);
    // With 10000 kept the next pass comes at 20000, with 5000 at 16384.
    next_compact_ = std::max(FIRST_COMPACT, 2 * ops_.size());
}

}  // namespace dplane::platform
