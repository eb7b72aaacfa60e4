// The face the Linux window draws its texts with: one that has a glyph for each of their
// characters.
#pragma once

#include <QFont>
#include <QString>

namespace orvane {

// Every text the program itself shows: the title, the controls' texts and names, the prompts, the
// messages and the reasons in them.
QString program_texts();

// True when the face `font` resolves to has a glyph for every character of `text` (spaces and
// line breaks aside). Only that face counts, not the faces Qt would fall back to glyph by glyph.
bool face_draws_every_character(const QFont& font, const QString& text);

// `preferred` where its face draws every character of `text`; else `preferred` with the family
// changed to the first face installed that does: a Chinese UI face Debian packages (Noto Sans CJK
// SC from fonts-noto-cjk, WenQuanYi Micro Hei, WenQuanYi Zen Hei, ...), then any face the font
// database lists for Simplified Chinese. `preferred` itself when none does.
QFont font_drawing_every_character(const QFont& preferred, const QString& text);

}  // namespace orvane
