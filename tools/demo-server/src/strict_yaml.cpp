/*
 * Writes a map as YAML while varying the notation, so that a reader meets many spellings of the
 * same data. blockMap() writes the entries and value() picks a form for each, going back to
 * blockMap() for nested maps or on to sequence(), literal(), flow() or scalar(). The choices come
 * from one running counter, not from chance, so equal input gives equal text. Adding, dropping or
 * moving a call of next() changes the choices after it.
 */
#include "strict_yaml.h"

#include "core/protocol/yaml_writer.h"

#include <QStringList>

namespace {

constexpr int kStep = 4;

// Plain scalars that a YAML 1.2 (or 1.1) reader would take for something
// other than a text.
bool reservedWord(const QString& text) {
    static const QStringList words{
        QStringLiteral("null"),  QStringLiteral("Null"),  QStringLiteral("NULL"),
        QStringLiteral("true"),  QStringLiteral("True"),  QStringLiteral("TRUE"),
        QStringLiteral("false"), QStringLiteral("False"), QStringLiteral("FALSE"),
        QStringLiteral("yes"),   QStringLiteral("Yes"),   QStringLiteral("no"),
        QStringLiteral("No"),    QStringLiteral("on"),    QStringLiteral("On"),
        QStringLiteral("off"),   QStringLiteral("Off"),   QStringLiteral("y"),
        QStringLiteral("n"),     QStringLiteral("NaN"),   QStringLiteral("Infinity")};
    return words.contains(text);
}

// Texts that read back unchanged when written plain, in block and in flow
// context alike: a letter first, then letters, digits and a few marks.
bool plainSafe(const QString& text) {
    // Starting with a letter rules out numbers, "~" and list dashes, and a trailing blank would be
    // lost in a plain scalar. The marks allowed below leave out ':', '#', ',' and brackets, which
    // have a meaning of their own in YAML.
    if (text.isEmpty() || !text.front().isLetter() || text.back().isSpace() || reservedWord(text)) {
        return false;
    }
    for (const QChar c : text) {
        if (!c.isLetterOrNumber() && c != u' ' && c != u'.' && c != u'_' && c != u'/' &&
            c != u'-' && c != u'+' && c != u'=' && c != u'(' && c != u')') {
            return false;
        }
    }
    return true;
}

bool hasControl(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return true;
        }
    }
    return false;
}

QString doubleQuoted(const QString& text) {
    QString out(u'"');
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'"':
                out += QStringLiteral("\\\"");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            default:
                if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
                    // Two hex digits, padded with zero: the character 7 becomes \x07.
                    out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
                } else {
                    out += c;
                }
        }
    }
    return out + u'"';
}

QString singleQuoted(QString text) {
    // A doubled quote is the only escape in this style: it's becomes 'it''s'. Control characters
    // cannot be escaped here, which is why scalar() tests for them first.
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

bool isScalar(const Value& value) {
    return !value.is_object() && !value.is_array();
}

bool allScalars(const Value& collection) {
    for (const Value& each : collection) {
        if (!isScalar(each)) {
            return false;
        }
    }
    return true;
}

class Writer {
public:
    QString out;

    void blockMap(const Value& map, int column, const QString& firstPrefix) {
        // Collected first so that the entries can be written in reverse order; the pointers lead
        // into `map`, which must stay unchanged meanwhile. An empty map writes nothing at all, so
        // value() and sequence() handle that case before calling.
        std::vector<std::pair<std::string, const Value*>> entries;
        for (auto it = map.begin(); it != map.end(); ++it) {
            entries.emplace_back(it.key(), &it.value());
        }
        bool first = true;
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            // The prefix stands in for the indentation of the first entry. For a list at column 4
            // it is four spaces and "- ", which puts the first key at column 6, level with the
            // following ones.
            out += first ? firstPrefix : QString(column, u' ');
            first = false;
            out += key(QString::fromStdString(entry->first)) + u':';
            value(*entry->second, column);
        }
    }

private:
    // Counts the choices made so far; each call of next() uses up one turn.
    int turn_ = 0;

    int next() { return turn_++; }

    // Keys take no turn: their form depends on the text alone.
    QString key(const QString& text) { return plainSafe(text) ? text : doubleQuoted(text); }

    // The value of a map entry whose key stands at `column`, from the colon on.
    void value(const Value& value, int column) {
        if (value.is_object()) {
            if (value.empty()) {
                // next() stands last in the condition, so a map that is nested or has more than
                // five entries goes to block form without using a turn.
                out += QStringLiteral(" {}\n");
            } else if (allScalars(value) && value.size() <= 5 && next() % 2 == 0) {
                out += u' ' + flow(value) + u'\n';
            } else {
                out += u'\n';
                blockMap(value, column + kStep, QString(column + kStep, u' '));
            }
            return;
        }
        if (value.is_array()) {
            if (value.empty()) {
                out += QStringLiteral(" []\n");
            } else if (allScalars(value)) {
                out += u' ' + flow(value) + u'\n';
            } else {
                out += u'\n';
                // Level with the key, or two deeper, in turn.
                sequence(value, next() % 2 == 0 ? column : column + 2);
            }
            return;
        }
        if (value.is_string()) {
            const QString text = QString::fromStdString(value.get<std::string>());
            // A carriage return would be read back from a literal block as a plain line break, so
            // such a text goes to scalar() and is escaped there.
            if (text.contains(u'\n') && !text.contains(u'\r') && next() % 2 == 0) {
                literal(text, column);
                // literal() ends its own last line, so neither the trailing comment nor another
                // line break may follow.
                return;
            }
            out += u' ' + scalar(value, false);
        } else {
            out += u' ' + scalar(value, false);
        }
        // One turn in seven adds a comment. The blanks before '#' are required, since without them
        // it would belong to the value.
        if (next() % 7 == 3) {
            out += QStringLiteral("  # ...");
        }
        out += u'\n';
    }

    // YAML allows the dashes of a list to stand level with the key it belongs to, so both columns
    // that value() passes are valid.
    void sequence(const Value& list, int column) {
        const QString dash = QString(column, u' ') + QStringLiteral("- ");
        for (const Value& item : list) {
            if (item.is_object() && !item.empty()) {
                if (allScalars(item) && next() % 3 == 0) {
                    out += dash + flow(item) + u'\n';
                } else {
                    blockMap(item, column + 2, dash);
                }
            } else if (item.is_array() || item.is_object()) {
                // Lists within a list and empty maps go on one line, which needs no further
                // indentation.
                out += dash + flow(item) + u'\n';
            } else {
                out += dash + scalar(item, false) + u'\n';
            }
        }
    }

    // A text of several lines as a literal block, its lines four spaces
    // deeper than the key.
    void literal(const QString& text, int column) {
        // The number of trailing line breaks decides the header: none gives "-", one gives no
        // mark, more give "+". For "a\nb\n\n" there are two, so the header is " |+", followed by
        // the lines a and b and one blank line.
        qsizetype breaks = 0;
        while (breaks < text.size() && text[text.size() - 1 - breaks] == u'\n') {
            ++breaks;
        }
        const QStringList lines = text.left(text.size() - breaks).split(u'\n');
        QString header = QStringLiteral(" |");
        for (const QString& line : lines) {
            if (!line.isEmpty()) {
                // A reader takes the indentation from the first line that is not empty. If that
                // line starts with a blank of its own, the width has to be stated, or the blank
                // would count as indentation.
                if (line.front().isSpace()) {
                    header += QString::number(kStep);
                }
                break;
            }
        }
        header += breaks == 0 ? QStringLiteral("-") : breaks == 1 ? QString() : QStringLiteral("+");
        out += header + u'\n';
        const QString indent(column + kStep, u' ');
        for (const QString& line : lines) {
            out += (line.isEmpty() ? QString() : indent + line) + u'\n';
        }
        // Starts at 1 because the last text line has already written the first of these breaks.
        for (qsizetype i = 1; i < breaks; ++i) {
            out += u'\n';
        }
    }

    QString flow(const Value& collection) {
        QStringList items;
        if (collection.is_object()) {
            for (auto it = collection.begin(); it != collection.end(); ++it) {
                const Value& member = it.value();
                // Prepending gives the same reversed order as blockMap().
                items.prepend(key(QString::fromStdString(it.key())) + QStringLiteral(": ") +
                              (isScalar(member) ? scalar(member, true) : flow(member)));
            }
            return u'{' + items.join(QStringLiteral(", ")) + u'}';
        }
        for (const Value& item : collection) {
            items.append(isScalar(item) ? scalar(item, true) : flow(item));
        }
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    }

    QString scalar(const Value& value, bool inFlow) {
        if (value.is_null()) {
            // next() is called before inFlow is looked at, so a null uses one turn in either
            // context; within a flow collection it is written as "~".
            return next() % 2 == 0 || inFlow ? QStringLiteral("~") : QStringLiteral("null");
        }
        if (value.is_boolean()) {
            const bool on = value.get<bool>();
            if (next() % 2 == 0) {
                return on ? QStringLiteral("True") : QStringLiteral("False");
            }
            return on ? QStringLiteral("true") : QStringLiteral("false");
        }
        // Integers are split off first so that they do not pass through a double, which could lose
        // digits of large ones.
        if (value.is_number_integer()) {
            return QString::fromStdString(value.dump());
        }
        if (value.is_number()) {
            return QString::fromStdString(YamlWriter::formatReal(value.get<double>()));
        }
        const QString text = QString::fromStdString(value.get<std::string>());
        // One turn decides among three styles: 0 is plain, 1 single-quoted, 2 double-quoted. A
        // text that is not safe as plain falls through to quotes, so "0123" on choice 0 becomes
        // '0123' and stays a text. Control characters force double quotes whatever the choice.
        const int choice = next() % 3;
        if (plainSafe(text) && choice == 0) {
            return text;
        }
        if (!hasControl(text) && choice != 2) {
            return singleQuoted(text);
        }
        return doubleQuoted(text);
    }
};

}  // namespace

QString StrictYaml::write(const Value& map, bool marker) {
    // A new Writer for each call starts the turns at zero, so the marker and earlier documents
    // have no influence on the styles.
    Writer writer;
    writer.out = marker ? QStringLiteral("---\n") : QString();
    writer.out += QStringLiteral("# written in the strict answer profile\n");
    writer.blockMap(map, 0, QString());
    return writer.out;
}
