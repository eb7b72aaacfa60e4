/*
 * Joins every text the program shows into one string and picks a font whose own face has a glyph
 * for each of its characters. The preferred font is tried first, then a fixed list of Chinese
 * faces, then every family the font database lists for Simplified Chinese. Only the face a font
 * resolves to is checked, so a face that would need Qt's glyph-by-glyph fallback does not pass.
 */
#include "window/qt/window_font.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>
#include <string_view>

#include "window/contract/controls.h"
#include "window/contract/texts.h"

namespace orvane {
namespace {

// In the order tried: the faces of the fonts the Debian package depends on, then others common
// on Linux desktops.
constexpr const char* kChineseFaces[] = {
    "Noto Sans CJK SC",    "Source Han Sans SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
    "Droid Sans Fallback", "AR PL UMing CN",     "AR PL UKai CN",
};

// Built from the view's pointer and length, so the view need not end in a null character.
QString qt_text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

QString program_texts() {
  QString all = qt_text(kWindowCaption) + qt_text(kCreditLine) + qt_text(kListBoxName) +
                qt_text(kProgressBarName);
  // Each row of the control table adds its text; only which characters occur matters, not their
  // order.
  for (const ControlRow& control : kControls) all += qt_text(control.text);
  for (const std::string_view text :
       {kPromptSource,        kPromptDestination,     kMessageNoFiles,
        kMessageDone,         kMessageSomeLeftBefore, kMessageSomeLeftAfter,
        kMessageTitle,        kBetweenPathAndReason,  kMoreBefore,
        kMoreAfter,           kCountBefore,           kCountAfter,
        kFolderNotMadeBefore, kFolderNotMadeAfter,    kReasonFolderBlocked,
        kReasonNameRefused,   kReasonNoSpace,         kReasonReadOnlyTarget,
        kReasonHiddenTarget,  kReasonNoPermission,    kReasonSourceGone,
        kReasonNotRegular,    kReasonPathTooLong,     kReasonChangedAfterCopy,
        kReasonUnknown})
    all += qt_text(text);
  return all;
}

// A face that fails to resolve to a valid raw font counts as drawing nothing.
bool face_draws_every_character(const QFont& font, const QString& text) {
  const QRawFont face = QRawFont::fromFont(font);
  if (!face.isValid()) return false;
  // toUcs4 yields whole code points, so a character outside the Basic Multilingual Plane is
  // checked once, not as two surrogate halves; whitespace is skipped, so a face lacking glyphs for
  // spaces or line breaks still passes.
  for (const uint c : text.toUcs4())
    if (!QChar::isSpace(c) && !face.supportsCharacter(c)) return false;
  return true;
}

QFont font_drawing_every_character(const QFont& preferred, const QString& text) {
  if (face_draws_every_character(preferred, text)) return preferred;
  QStringList families;
  for (const char* face : kChineseFaces) families << QString::fromLatin1(face);
  // The database's families come after the fixed list; a family in both is only checked twice,
  // with the same result.
  families << QFontDatabase::families(QFontDatabase::SimplifiedChinese);
  for (const QString& family : families) {
    // Families not installed are skipped, because setting one would make the check test whatever
    // face Qt substitutes for it.
    if (!QFontDatabase::hasFamily(family)) continue;
    // A copy of the preferred font, so its size and weight stay and only the family changes.
    QFont candidate = preferred;
    candidate.setFamilies({family});
    if (face_draws_every_character(candidate, text)) return candidate;
  }
  return preferred;
}

}  // namespace orvane
