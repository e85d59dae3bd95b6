#pragma once

// A whole name written in one cell brought into the roster's "Last, First"
// form, and the row numbers a typed list puts before its names.

#include <string>
#include <string_view>

// "Ann Able" as "Able, Ann": the last word is the last name, and the
// particles before it go with it ("Ludwig van Beethoven" gives "van
// Beethoven, Ludwig"; likewise van der, de la, del, da, von, O', Ó, Ní,
// bin, al, Mac, Mc, ...); a generation suffix at the end follows the last
// name ("John Smith Jr." gives "Smith Jr., John"). A name of one word is
// given back as it is.
std::string FirstLastAsLastFirst(std::string_view name);

// A name whose last name comes first without a comma ("Kowalski Jan",
// "DUPONT Jean-Luc", "VAN DER BERG Anna") as "Last, First": the words in
// capitals at the start are the last name when there are such words and
// others after them; otherwise the first word, with the particles before
// it. A name of one word is given back as it is.
std::string SurnameFirstAsLastFirst(std::string_view name);

// Whether the name starts with its last name written in capitals ("DUPONT
// Jean"): one or more words of capitals (two letters or more), then a word
// that is not all capitals.
bool StartsWithCapitalSurname(std::string_view name);

// `line` without a row number before it ("1. Ann Able", "3) Bo Cole", "7 -
// Cy Dunn", "12 Dee Eve" is kept: a number alone might be part of the
// name); the line as it is when no such number stands there.
std::string_view WithoutRowNumber(std::string_view line);
