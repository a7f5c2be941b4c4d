// diffChars(): where two versions of a text differ, as the diff view marks them.
#pragma once

#include <QList>
#include <QString>

namespace batchui {

// Where two versions of a text differ, as a diff view marks them.
struct CharDiff {
    struct Span {
        qsizetype start = 0; // in UTF-16 units of its text
        qsizetype length = 0;
        bool operator==(const Span&) const = default;
    };
    QList<Span> removed; // in the old text
    QList<Span> added;   // in the new text
};

// The characters of `before` that are not in `after` and the other way
// round, from a longest common subsequence of their characters (a surrogate
// pair is one). Short runs of common characters between two changes count as
// changed, so that a replaced word is marked whole rather than letter by
// letter. Texts too long to compare character by character are marked from
// their common start and end.
CharDiff diffChars(const QString& before, const QString& after);

} // namespace batchui
