/*
 * Walks the text character by character and keeps its own stack of the arrays and inline tables
 * still open. Two flags say whether a key or a value comes next; Measure picks a handler from
 * them, and the handlers set them for what follows. Key works out how deep its value sits, Value
 * pushes a bracket at that depth, and Punctuation moves on to the next item or pops. Every depth
 * found goes through Reach, which keeps the greatest one and the first place past the limit.
 */
#include "TomlNesting.h"

#include "NestingLimit.h"

#include <vector>

namespace {

class TTomlScan {
public:
    explicit TTomlScan(std::string_view Text)
        : text_(Text)
    {
    }

    TTomlNesting Measure()
    {
        // A handler may consume nothing, as Key does at the } of an empty inline table, but it has
        // then cleared its flag, so a later turn reaches Punctuation, which always takes a
        // character. That is what ends the loop.
        while (!AtEnd()) {
            const char c = Peek();
            if (c == '\n') {
                Next();
                if (open_.empty())
                    expectKey_ = true;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                Next();
            } else if (c == '#') {
                SkipLine();
            } else if (open_.empty() && expectKey_ && c == '[') {
                Header();
            } else if (expectKey_) {
                Key();
            } else if (expectValue_) {
                Value();
            } else {
                Punctuation();
            }
        }
        return nesting_;
    }

private:
    struct TOpen {
        bool Table; // an inline table; else an array
        std::int64_t Depth;
    };

    bool AtEnd() const { return at_ >= text_.size(); }
    // Past the end this gives a null character, so looking ahead needs no check. Next has none, so
    // its callers first make sure a character is left.
    char Peek(std::size_t Ahead = 0) const { return at_ + Ahead < text_.size() ? text_[at_ + Ahead] : '\0'; }
    void Next()
    {
        const auto c = static_cast<unsigned char>(text_[at_++]);
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column_; // a character's first byte
        }
    }
    void SkipLine()
    {
        while (!AtEnd() && Peek() != '\n')
            Next();
    }
    void SkipSpaces()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t'))
            Next();
    }

    void Reach(std::int64_t Depth, int Line, int Column)
    {
        if (Depth > nesting_.Depth)
            nesting_.Depth = Depth;
        // Lines count from 1, so 0 means nothing is recorded yet; later, deeper places raise Depth
        // but leave the position alone.
        if (Depth > MaxNesting && nesting_.Line == 0) {
            nesting_.Line = Line;
            nesting_.Column = Column;
        }
    }

    // A string at a quote: basic or literal, on one line or three quotes long.
    void SkipString()
    {
        const char quote = Peek();
        const bool multiLine = Peek(1) == quote && Peek(2) == quote;
        for (int i = 0; i < (multiLine ? 3 : 1); ++i)
            Next();
        while (!AtEnd()) {
            const char c = Peek();
            if (c == '\\' && quote == '"') {
                Next();
                if (!AtEnd())
                    Next();
            } else if (c == quote && (!multiLine || (Peek(1) == quote && Peek(2) == quote))) {
                for (int i = 0; i < (multiLine ? 3 : 1); ++i)
                    Next();
                // A closing run of four or five quotes keeps its first ones.
                while (multiLine && Peek() == quote)
                    Next();
                return;
            } else if (c == '\n' && !multiLine) {
                // An unclosed string ends here with the line break unread, so Measure still
                // handles it.
                return;
            } else {
                Next();
            }
        }
    }

    static bool IsBare(char C)
    {
        return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '-';
    }

    // A dotted key's parts, up to what follows it.
    std::int64_t KeyParts()
    {
        std::int64_t parts = 0;
        for (;;) {
            SkipSpaces();
            if (Peek() == '"' || Peek() == '\'') {
                SkipString();
            } else if (IsBare(Peek())) {
                while (IsBare(Peek()))
                    Next();
            } else {
                return parts;
            }
            ++parts;
            SkipSpaces();
            if (Peek() != '.')
                return parts;
            Next();
        }
    }

    void Header()
    {
        const int line = line_, column = column_;
        Next();
        if (Peek() == '[')
            Next();
        // [[spell.step]] has two parts, so its keys start from depth 4. Under it, amount = [[0,
        // 1.0]] puts the outer array at 5 and the inner one at 6.
        tableDepth_ = 2 * KeyParts();
        Reach(tableDepth_, line, column);
        expectKey_ = false;
        expectValue_ = false;
        SkipLine(); // the closing brackets, and a comment
    }

    void Key()
    {
        const int line = line_, column = column_;
        const std::int64_t parts = KeyParts();
        // A key in an inline table counts from that table, not from the last header. All parts but
        // the last are tables: a.b.c from base 0 reaches 2, and an array as its value would reach
        // 3.
        const std::int64_t base = open_.empty() ? tableDepth_ : open_.back().Depth;
        Reach(base + parts - 1, line, column);
        valueDepth_ = base + parts;
        expectKey_ = false;
        // Anything but "=" is not TOML, which the parser says.
        if (Peek() == '=') {
            Next();
            expectValue_ = true;
        }
    }

    void Value()
    {
        const char c = Peek();
        expectValue_ = false;
        if (c == '[' || c == '{') {
            Reach(valueDepth_, line_, column_);
            open_.push_back({ c == '{', valueDepth_ });
            Next();
            if (c == '{')
                expectKey_ = true;
            else
                ExpectItem();
        } else if (c == '"' || c == '\'') {
            SkipString();
        } else {
            // At the ] of an empty array this takes nothing, and Punctuation then closes the
            // array.
            while (!AtEnd() && std::string_view(",]}# \t\r\n").find(Peek()) == std::string_view::npos)
                Next();
        }
    }

    // The next value of the array open now.
    void ExpectItem()
    {
        expectValue_ = true;
        valueDepth_ = open_.back().Depth + 1;
    }

    void Punctuation()
    {
        const char c = Peek();
        Next();
        if (open_.empty())
            return;
        if (c == ',') {
            if (open_.back().Table)
                expectKey_ = true;
            else
                ExpectItem();
        } else if ((c == ']' && !open_.back().Table) || (c == '}' && open_.back().Table)) {
            // A closer of the wrong kind pops nothing. After a pop valueDepth_ is out of date, but
            // the next comma in an array or the next key works it out again.
            open_.pop_back();
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1, column_ = 1;
    std::vector<TOpen> open_;
    std::int64_t tableDepth_ = 0, valueDepth_ = 0;
    bool expectKey_ = true, expectValue_ = false;
    TTomlNesting nesting_;
};

} // namespace

TTomlNesting TomlNesting(std::string_view Text) { return TTomlScan(Text).Measure(); }
