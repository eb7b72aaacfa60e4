// Pairs of paths that a case-insensitive file system (exFAT, FAT, NTFS, ext4 with casefold) takes
// as one name, and pairs it keeps apart: the one table that every case fold of the program (the
// text rule, each real layer's case_key, the fake's) is held to.
#pragma once

namespace orvane::testing {

struct CasePair {
  const char* a;
  const char* b;
  bool same;
  // Only Unicode's full case mapping joins these (ext4's casefold does); the tables of NTFS, FAT
  // and exFAT keep them apart, and so may a Windows fold, which is held to `same` only where this
  // is false.
  bool by_unicode_only = false;
};

// Whether a fold of this system must give `p.a` and `p.b` one key (true), or must keep them apart
// (false); either is fine where the pair is joined by Unicode's mapping only and `strict` is false.
inline bool holds(const CasePair& p, bool same_keys, bool strict) {
  return same_keys == p.same || (!strict && p.by_unicode_only);
}

inline constexpr CasePair kCasePairs[] = {
    {"/d/JPG/IMG_0001.JPG", "/d/jpg/img_0001.jpg", true},
    {"/d/txt/\xC3\x84rger.txt", "/d/TXT/\xC3\xA4rger.TXT", true},  // Ä, ä
    {"/d/\xCE\xA3\xCE\xB1.txt", "/d/\xCF\x83\xCE\x91.txt", true},  // Σα, σΑ
    {"/d/\xE2\x84\xAA.txt", "/d/k.txt", true, true},               // Kelvin sign
    {"/d/\xC5\xBF.txt", "/d/S.TXT", true, true},                   // long s
    {"/d/\xD0\x96.txt", "/d/\xD0\xB6.TXT", true},                  // Ж, ж
    {"/d/\xF0\x90\x90\x80.txt", "/d/\xF0\x90\x90\xA8.txt", true},  // Deseret 𐐀, 𐐨 (four bytes)
    {"/d/a.txt", "/d/b.txt", false},
    {"/d/\xC3\xA4.txt", "/d/a.txt", false},
    {"/d/\xFF\xFE.txt", "/d/\xFE\xFF.txt", false},  // bytes that are no UTF-8 stay themselves
    {"/d/\xC3.txt", "/d/\xC3\x83.txt", false},      // a cut sequence is not a character
    {"/d/\xE4\xB8\xAD.txt", "/d/\xE4\xB8\xAD.TXT", true},   // 中 has no case
    {"/d/\xE4\xB8\xAD.txt", "/d/\xE5\x9B\xBD.txt", false},  // 中, 国
};

}  // namespace orvane::testing
