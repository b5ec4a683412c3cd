/*
 * Turns a small subset of GLSL, a run of function definitions, into the text of the same functions
 * in WGSL or HLSL. Tokens cuts the code into tokens that keep their lines and comments, TReader
 * parses them by recursive descent into trees of functions, statements and expressions, and
 * TWriter prints the trees again in the other language's spelling. The trees keep the source's own
 * parentheses and comments, so the writer adds only what the target's rules ask for. TTypes
 * records types while the writer goes through the functions in order, so a declaration has to be
 * written before the expressions that use it. Code outside the subset ends in a std::logic_error
 * that names its line.
 */
#include "GlslTranslation.h"

#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// ---- Reading ----

struct TToken {
    // Comments are tokens too, so that they can be written out again; the reader decides at which
    // places they are kept. Keywords and type names are plain Names here, told apart only by their
    // text.
    enum class TKind { Name, Number, Punctuator, Comment, End };
    TKind Kind;
    std::string Text;
    int Line;
};

// The one way that reading fails. The line counts from 1 within the code passed in, so for a
// shader put together from pieces it is a line of the joined text.
[[noreturn]] void Unreadable(const std::string& What, int Line)
{
    throw std::logic_error("the shader's GLSL, line " + std::to_string(Line) + ": " + What);
}

// One pass without lookback. The list ends in one End token on the last line, which lets the
// reader look at the next token without checking for the list's end.
std::vector<TToken> Tokens(std::string_view Code)
{
    // The three-character operators stand first because the first match wins: with "<<" ahead of
    // "<<=", the text "a <<= 2" would fall apart into "<<" and "=".
    static constexpr std::array<std::string_view, 22> Long { "<<=", ">>=", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=",
        "|=", "^=", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "::", "->" };
    std::vector<TToken> tokens;
    int line = 1;
    for (std::size_t i = 0; i < Code.size();) {
        const char c = Code[i];
        // Past the end this gives a null character, which is no letter, digit or slash, so the
        // loops below stop at the end of the code by themselves.
        const auto at = [&](std::size_t k) { return k < Code.size() ? Code[k] : '\0'; };
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '/' && at(i + 1) == '/') {
            // find gives npos for a comment on an unended last line, and min turns that into the
            // code's size. The newline itself is left unread, so that the branch above still
            // counts it.
            const std::size_t end = std::min(Code.find('\n', i), Code.size());
            tokens.push_back({ TToken::TKind::Comment, std::string(Code.substr(i, end - i)), line });
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t end = i;
            while (std::isalnum(static_cast<unsigned char>(at(end))) || at(end) == '_')
                ++end;
            tokens.push_back({ TToken::TKind::Name, std::string(Code.substr(i, end - i)), line });
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t end = i;
            // Letters and dots belong to the number, so that "2.5", "3u" and "0x1Fu" are one token
            // each; TTypes::Of later reads the type from this text.
            while (std::isalnum(static_cast<unsigned char>(at(end))) || at(end) == '.')
                ++end;
            tokens.push_back({ TToken::TKind::Number, std::string(Code.substr(i, end - i)), line });
            i = end;
        } else {
            // A character that belongs to no operator is not refused here. It becomes a punctuator
            // of its own, and the reader fails on it where it expects something else.
            std::string text(1, c);
            for (std::string_view candidate : Long)
                if (Code.substr(i, candidate.size()) == candidate) {
                    text = candidate;
                    break;
                }
            tokens.push_back({ TToken::TKind::Punctuator, text, line });
            i += text.size();
        }
    }
    tokens.push_back({ TToken::TKind::End, "", line });
    return tokens;
}

// A node of an expression tree. Parts holds the operands in source order: one for Member, Group,
// Prefix and Postfix, two for Binary (assignments included), condition, yes and no for
// Conditional, and the arguments for Call.
struct TExpr {
    enum class TKind { Name, Number, Call, Member, Group, Prefix, Postfix, Binary, Conditional };
    TKind Kind;
    std::string Text; // the name, number, function, member or operator
    std::vector<TExpr> Parts;
};

// One struct for all kinds of statement, each using only some fields. For "for (int i = 0; i < 4;
// i++) x += i;" Exprs holds the condition and the step, and Body holds the declaration of i and
// then the statement x += i.
struct TStatement {
    enum class TKind { Block, If, For, Return, Declaration, Expression };
    TKind Kind;
    std::string Type; // of a declaration
    // Each name with its initial value, or nullopt where it has none; "int a = 1, b;" gives two
    // entries that share Type.
    std::vector<std::pair<std::string, std::optional<TExpr>>> Declared;
    std::vector<TExpr> Exprs; // if: its condition; for: condition, step; return: its value; expression
    std::vector<TStatement> Body; // block: its statements; if: then, else; for: start, body
    std::vector<std::string> Comments; // the lines before it
    std::string Trailing; // a comment at the end of its last line
};

// Trailing is the comment that follows the closing brace on its line; the writer puts it after the
// opening brace. BlankBefore keeps the source's spacing between functions.
struct TFunction {
    std::string Type, Name;
    std::vector<std::pair<std::string, std::string>> Parameters; // type, name
    TStatement Body;
    std::vector<std::string> Comments;
    std::string Trailing;
    bool BlankBefore = false;
};

// Decides both what may stand as a declared type and which calls are constructors. A name outside
// this set is refused as a type, and in front of "(" it counts as an ordinary function.
bool IsType(const std::string& Name)
{
    static const std::set<std::string> Types { "void", "int", "uint", "float", "bool", "ivec2", "ivec3", "ivec4", "uvec2",
        "uvec3", "uvec4", "vec2", "vec3", "vec4", "bvec2", "bvec3", "bvec4", "sampler2D" };
    return Types.contains(Name);
}

// Each method reads one construct from next_ on and leaves next_ behind it. Take and Peek pass
// over comments, so a comment survives only where TakeComments or TakeTrailing is called before
// the next token is taken.
class TReader {
public:
    explicit TReader(std::string_view Code)
        : tokens_(Tokens(Code))
    {
    }

    std::vector<TFunction> Functions()
    {
        std::vector<TFunction> functions;
        while (true) {
            // The line of the previous function's closing brace. It has to be noted before
            // anything of the next function is taken, since Take moves lastLine_.
            const int before = lastLine_;
            std::vector<std::string> comments = TakeComments();
            if (Peek().Kind == TToken::TKind::End)
                break;
            TFunction function;
            function.Comments = std::move(comments);
            function.BlankBefore = !functions.empty() && Peek().Line - int(function.Comments.size()) > before + 1;
            function.Type = TakeType();
            function.Name = TakeName();
            Expect("(");
            while (!Accept(")")) {
                if (!function.Parameters.empty())
                    Expect(",");
                // The type is read in a statement of its own, since the order in which a call's
                // arguments are evaluated is not fixed and the type has to be taken before the
                // name.
                std::string type = TakeType();
                function.Parameters.emplace_back(std::move(type), TakeName());
            }
            function.Body = Block();
            function.Trailing = TakeTrailing();
            functions.push_back(std::move(function));
        }
        return functions;
    }

private:
    // Ahead counts tokens other than comments, 0 being the next one. The loop has no bound of its
    // own: it relies on the End token, so Ahead may be 1 only where the next token is known not to
    // be End, as in Simple.
    const TToken& Peek(std::size_t Ahead = 0) const
    {
        std::size_t at = next_;
        for (std::size_t seen = 0;; ++at)
            if (tokens_[at].Kind != TToken::TKind::Comment && seen++ == Ahead)
                return tokens_[at];
    }

    // Skips the comments before the token, which drops them, and notes the token's line for
    // TakeTrailing and for the blank line test. Callers check by Peek that the token is not End,
    // except Primary, which throws on it at once.
    TToken Take()
    {
        while (tokens_[next_].Kind == TToken::TKind::Comment)
            ++next_;
        lastLine_ = tokens_[next_].Line;
        return tokens_[next_++];
    }

    // Compares whole tokens, so Accept("-") does not take the first half of "--". On false nothing
    // is consumed, not even comments, and the caller may try something else.
    bool Accept(std::string_view Text)
    {
        if (Peek().Kind != TToken::TKind::Punctuator || Peek().Text != Text)
            return false;
        Take();
        return true;
    }

    void Expect(std::string_view Text)
    {
        if (!Accept(Text))
            Unreadable("'" + std::string(Text) + "' expected, not '" + Peek().Text + "'", Peek().Line);
    }

    std::string TakeName()
    {
        if (Peek().Kind != TToken::TKind::Name)
            Unreadable("a name expected, not '" + Peek().Text + "'", Peek().Line);
        return Take().Text;
    }

    std::string TakeType()
    {
        if (Peek().Kind != TToken::TKind::Name || !IsType(Peek().Text))
            Unreadable("a type expected, not '" + Peek().Text + "'", Peek().Line);
        return Take().Text;
    }

    // Works on tokens_ directly, as Peek and Take would skip the very tokens wanted here. It stops
    // at the End token at the latest.
    std::vector<std::string> TakeComments()
    {
        std::vector<std::string> comments;
        while (tokens_[next_].Kind == TToken::TKind::Comment)
            comments.push_back(tokens_[next_++].Text);
        return comments;
    }

    // A comment on the line where the last token read stands.
    std::string TakeTrailing()
    {
        // The line test separates "x = 1; // why" from a comment on the next line, which is left
        // in place for the following statement's TakeComments.
        if (tokens_[next_].Kind == TToken::TKind::Comment && tokens_[next_].Line == lastLine_)
            return tokens_[next_++].Text;
        return {};
    }

    TStatement Block()
    {
        Expect("{");
        TStatement block { TStatement::TKind::Block, {}, {}, {}, {}, {}, {} };
        while (true) {
            // Taken before the test for the brace, because Accept would skip over them. Comments
            // right before the closing brace have no statement to belong to and are not kept.
            std::vector<std::string> comments = TakeComments();
            if (Accept("}"))
                break;
            TStatement statement = Statement();
            statement.Comments.insert(statement.Comments.begin(), comments.begin(), comments.end());
            block.Body.push_back(std::move(statement));
        }
        return block;
    }

    TStatement Statement()
    {
        TStatement statement { TStatement::TKind::Expression, {}, {}, {}, {}, {}, {} };
        if (Peek().Text == "{" && Peek().Kind == TToken::TKind::Punctuator)
            return Block();
        // Keywords have to be tested before Simple is tried, which would take "if (x)" for a call
        // of a function named if.
        if (Peek().Kind == TToken::TKind::Name && Peek().Text == "if") {
            Take();
            Expect("(");
            statement.Kind = TStatement::TKind::If;
            statement.Exprs.push_back(Expression());
            Expect(")");
            // The comment after the condition belongs to the head, not to the branch. It has to be
            // taken here, before Statement reads on and passes over it.
            statement.Trailing = TakeTrailing();
            statement.Body.push_back(Statement());
            // An else goes to the nearest if, as the inner Statement call sees it first. An "else
            // if" needs no case of its own: the second Body entry is then itself an If.
            if (Peek().Kind == TToken::TKind::Name && Peek().Text == "else") {
                Take();
                statement.Body.push_back(Statement());
            }
            return statement;
        }
        if (Peek().Kind == TToken::TKind::Name && Peek().Text == "for") {
            Take();
            Expect("(");
            statement.Kind = TStatement::TKind::For;
            // Simple takes the first ';' along with the start. All three clauses have to be
            // present, since an empty one runs into Primary, which refuses the ';' or ')' it finds
            // there.
            statement.Body.push_back(Simple());
            statement.Exprs.push_back(Expression());
            Expect(";");
            statement.Exprs.push_back(Expression());
            Expect(")");
            statement.Body.push_back(Statement());
            return statement;
        }
        if (Peek().Kind == TToken::TKind::Name && Peek().Text == "return") {
            Take();
            statement.Kind = TStatement::TKind::Return;
            if (!Accept(";")) {
                statement.Exprs.push_back(Expression());
                Expect(";");
            }
            statement.Trailing = TakeTrailing();
            return statement;
        }
        statement = Simple();
        statement.Trailing = TakeTrailing();
        return statement;
    }

    // A declaration or an expression, and its ';'.
    TStatement Simple()
    {
        TStatement statement { TStatement::TKind::Expression, {}, {}, {}, {}, {}, {} };
        // The second name tells a declaration from a constructor: "vec2 a" declares, while
        // "vec2(1.0)" has "(" after the type and is read as an expression.
        if (Peek().Kind == TToken::TKind::Name && IsType(Peek().Text) && Peek(1).Kind == TToken::TKind::Name) {
            statement.Kind = TStatement::TKind::Declaration;
            statement.Type = TakeType();
            do {
                std::string name = TakeName();
                std::optional<TExpr> value;
                if (Accept("="))
                    value = Conditional();
                statement.Declared.emplace_back(std::move(name), std::move(value));
            } while (Accept(","));
        } else {
            statement.Exprs.push_back(Expression());
        }
        Expect(";");
        return statement;
    }

    // Assignment binds loosest and groups to the right: after the operator it calls itself, so a =
    // b = c becomes a = (b = c). Whether the left side can be assigned to is not checked. There is
    // no comma operator; commas are left to the callers.
    TExpr Expression()
    {
        TExpr target = Conditional();
        static const std::set<std::string> Assignments { "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=" };
        if (Peek().Kind == TToken::TKind::Punctuator && Assignments.contains(Peek().Text)) {
            const std::string op = Take().Text;
            return { TExpr::TKind::Binary, op, { std::move(target), Expression() } };
        }
        return target;
    }

    TExpr Conditional()
    {
        TExpr condition = Binary(0);
        if (!Accept("?"))
            return condition;
        TExpr yes = Expression();
        Expect(":");
        // Calling itself here groups a chain to the right: a ? b : c ? d : e is read as a ? b : (c
        // ? d : e).
        TExpr no = Conditional();
        return { TExpr::TKind::Conditional, "?", { std::move(condition), std::move(yes), std::move(no) } };
    }

    // C's binary operators, loosest first.
    TExpr Binary(std::size_t Level)
    {
        static const std::vector<std::set<std::string>> Levels { { "||" }, { "&&" }, { "|" }, { "^" }, { "&" }, { "==", "!=" },
            { "<", ">", "<=", ">=" }, { "<<", ">>" }, { "+", "-" }, { "*", "/", "%" } };
        if (Level == Levels.size())
            return Unary();
        // Operands come from the next tighter level, and the loop folds them to the left. In a - b
        // * c - d the level of "-" reads a, then b * c whole, then d, and gives (a - b * c) - d.
        // Past the last level only unary operands remain.
        TExpr left = Binary(Level + 1);
        while (Peek().Kind == TToken::TKind::Punctuator && Levels[Level].contains(Peek().Text)) {
            const std::string op = Take().Text;
            left = { TExpr::TKind::Binary, op, { std::move(left), Binary(Level + 1) } };
        }
        return left;
    }

    // Prefix operators nest from the right and take in the suffixes: -a.x is the minus of a.x. The
    // suffixes loop, so a.xy.x is the x of a.xy. Indexing by brackets is not read; the bracket is
    // left for the caller to refuse.
    TExpr Unary()
    {
        for (const char* op : { "-", "!", "~", "+", "++", "--" })
            if (Accept(op))
                return { TExpr::TKind::Prefix, op, { Unary() } };
        TExpr value = Primary();
        while (true) {
            if (Accept(".")) {
                value = { TExpr::TKind::Member, TakeName(), { std::move(value) } };
            } else if (Peek().Kind == TToken::TKind::Punctuator && (Peek().Text == "++" || Peek().Text == "--")) {
                value = { TExpr::TKind::Postfix, Take().Text, { std::move(value) } };
            } else {
                return value;
            }
        }
    }

    TExpr Primary()
    {
        if (Accept("(")) {
            TExpr inner = Expression();
            Expect(")");
            // The parentheses stay in the tree as a node. The writer therefore needs no table of
            // precedences: it prints operators as they nest, and the source's own grouping comes
            // out again.
            return { TExpr::TKind::Group, "", { std::move(inner) } };
        }
        const TToken token = Take();
        if (token.Kind == TToken::TKind::Number)
            return { TExpr::TKind::Number, token.Text, {} };
        if (token.Kind != TToken::TKind::Name)
            Unreadable("'" + token.Text + "' where a value belongs", token.Line);
        // A constructor such as vec3(1.0) and a function call give the same node; the writer tells
        // them apart by IsType.
        if (!Accept("("))
            return { TExpr::TKind::Name, token.Text, {} };
        TExpr call { TExpr::TKind::Call, token.Text, {} };
        while (!Accept(")")) {
            if (!call.Parts.empty())
                Expect(",");
            // Conditional rather than Expression, so an assignment is not taken as an argument and
            // fails at the ',' or ')' expected after it.
            call.Parts.push_back(Conditional());
        }
        return call;
    }

    std::vector<TToken> tokens_;
    std::size_t next_ = 0;
    int lastLine_ = 0;
};

// ---- Types, as far as the writing needs them ----

int VectorSize(const std::string& Type)
{
    if (Type.size() >= 4 && Type.substr(Type.size() - 4, 3) == "vec")
        return Type.back() - '0';
    return 0;
}

// The first letter decides for vectors: i, u and b name their scalars, and plain "vec" falls to
// float. Scalars, void and sampler2D come back unchanged.
std::string ScalarOf(const std::string& Type)
{
    if (!VectorSize(Type))
        return Type;
    switch (Type[0]) {
    case 'i':
        return "int";
    case 'u':
        return "uint";
    case 'b':
        return "bool";
    default:
        return "float";
    }
}

// The inverse of ScalarOf and VectorSize: "uint" and 3 give "uvec3". Size 1 gives the scalar
// itself, as one component of a vector is no vector.
std::string VectorOf(const std::string& Scalar, std::size_t Size)
{
    if (Size == 1)
        return Scalar;
    const std::string prefix = Scalar == "int" ? "i" : Scalar == "uint" ? "u" : Scalar == "bool" ? "b" : "";
    return prefix + "vec" + std::to_string(Size);
}

// Finds the GLSL type of an expression as far as it is known, and an empty string where it is not;
// an empty type counts as no vector. Functions stay known for the whole program, while variables
// are forgotten at each new function. Variables are not kept by block: the latest declaration of a
// name counts.
class TTypes {
public:
    void Function(const std::string& Name, const std::string& Type) { functions_[Name] = Type; }
    void Variable(const std::string& Name, const std::string& Type) { variables_[Name] = Type; }
    void Forget() { variables_.clear(); }

    std::string Of(const TExpr& Expr) const
    {
        switch (Expr.Kind) {
        case TExpr::TKind::Name: {
            const auto found = variables_.find(Expr.Text);
            return found == variables_.end() ? "" : found->second;
        }
        case TExpr::TKind::Number:
            return Expr.Text.find('.') != std::string::npos ? "float" : Expr.Text.back() == 'u' ? "uint" : "int";
        case TExpr::TKind::Call: {
            if (IsType(Expr.Text))
                return Expr.Text;
            // floor returns the type of its argument, so it has no single entry in functions_.
            // Other built-in functions have no known type unless the program defines a function of
            // that name.
            if (Expr.Text == "floor" && !Expr.Parts.empty())
                return Of(Expr.Parts[0]);
            const auto found = functions_.find(Expr.Text);
            return found == functions_.end() ? "" : found->second;
        }
        case TExpr::TKind::Member: {
            const std::string base = Of(Expr.Parts[0]);
            // A selection has as many components as its name has letters: for a uvec3 c, c.rg is a
            // uvec2 and c.r a uint.
            return VectorSize(base) ? VectorOf(ScalarOf(base), Expr.Text.size()) : "";
        }
        case TExpr::TKind::Group:
        case TExpr::TKind::Postfix:
            return Of(Expr.Parts[0]);
        case TExpr::TKind::Prefix:
            return Expr.Text == "!" ? "bool" : Of(Expr.Parts[0]);
        case TExpr::TKind::Binary: {
            static const std::set<std::string> Truth { "==", "!=", "<", ">", "<=", ">=", "&&", "||" };
            if (Truth.contains(Expr.Text))
                return "bool";
            const std::string left = Of(Expr.Parts[0]), right = Of(Expr.Parts[1]);
            // Between a scalar and a vector the vector wins, so 2.0 * v has v's type on either
            // side; otherwise the left operand's type stands for both.
            return VectorSize(right) && !VectorSize(left) ? right : left;
        }
        case TExpr::TKind::Conditional:
            return Of(Expr.Parts[1]);
        }
        return {};
    }

private:
    std::map<std::string, std::string> functions_, variables_;
};

// ---- Writing ----

class TWriter {
public:
    // Keeps a reference to Renamed, so the map has to outlive the writer.
    TWriter(TTranslatedLanguage Language, const std::map<std::string, std::string>& Renamed)
        : language_(Language)
        , renamed_(Renamed)
    {
    }

    std::string Program(const std::vector<TFunction>& Functions)
    {
        std::string out;
        for (const TFunction& function : Functions) {
            // Recorded before the body is written, so that calls in this function and in later
            // ones find the type. The parameters go in after Forget, which would otherwise clear
            // them.
            types_.Function(function.Name, function.Type);
            types_.Forget();
            for (const auto& [type, name] : function.Parameters)
                types_.Variable(name, type);
            if (function.BlankBefore)
                out += "\n";
            for (const std::string& comment : function.Comments)
                out += comment + "\n";
            out += Signature(function) + " {" + Trailing(function.Trailing) + "\n";
            // WGSL's parameters are constants: one that the body changes is
            // copied into a variable of its name.
            if (language_ == TTranslatedLanguage::Wgsl)
                for (const auto& [type, name] : function.Parameters)
                    if (Assigns(function.Body, name))
                        out += "    var " + Name(name) + " = " + Name(name) + "_in;\n";
            for (const TStatement& statement : function.Body.Body)
                out += Statement(statement, "    ");
            out += "}\n";
        }
        return out;
    }

private:
    std::string Trailing(const std::string& Comment) const { return Comment.empty() ? "" : " " + Comment; }

    std::string Name(const std::string& Name) const
    {
        // An entry in Renamed comes first and is written as it stands, without a look at the
        // reserved words. It applies to variables and parameters as much as to functions, since
        // all of them pass through here.
        if (const auto found = renamed_.find(Name); found != renamed_.end())
            return found->second;
        static const std::set<std::string> Wgsl { "from", "target", "filter", "final", "common", "active", "self", "type",
            "match", "module", "new", "null", "of", "set", "get", "use", "using", "with", "where", "yield", "static", "this",
            "union", "var", "let", "fn", "const", "override", "loop", "switch", "case", "default", "break", "continue",
            "continuing", "discard", "enable", "struct", "alias", "ref", "mod", "mut", "move", "meta", "macro" };
        static const std::set<std::string> Hlsl { "sample", "point", "line", "triangle", "linear", "centroid", "in", "out",
            "inout", "uniform", "static", "shared", "groupshared", "register", "packoffset", "vector", "matrix", "string",
            "texture", "pass", "technique", "compile", "half", "double", "precise", "export", "extern", "volatile", "const",
            "cbuffer", "tbuffer", "sampler", "snorm", "unorm", "nointerpolation", "noperspective", "typedef", "struct",
            "namespace", "interface", "class", "discard" };
        const bool reserved = (language_ == TTranslatedLanguage::Wgsl ? Wgsl : Hlsl).contains(Name);
        // Words that are ordinary names in GLSL but taken in the target get an underscore: "from"
        // becomes "from_" in WGSL and stays as it is in HLSL. Declarations and uses both come
        // through this method, so they stay in step.
        return reserved ? Name + "_" : Name;
    }

    // For example uvec3 becomes vec3<u32> in WGSL and uint3 in HLSL, and float becomes f32 or
    // stays float.
    std::string Type(const std::string& Glsl) const
    {
        if (Glsl == "sampler2D")
            return language_ == TTranslatedLanguage::Wgsl ? "texture_2d<f32>" : "Texture2D<float4>";
        const std::string scalar = ScalarOf(Glsl);
        const int size = VectorSize(Glsl);
        if (language_ == TTranslatedLanguage::Hlsl)
            return size ? scalar + std::to_string(size) : Glsl;
        const std::string wgsl = scalar == "int" ? "i32" : scalar == "uint" ? "u32" : scalar == "float" ? "f32" : scalar;
        return size ? "vec" + std::to_string(size) + "<" + wgsl + ">" : wgsl;
    }

    std::string Signature(const TFunction& Function) const
    {
        std::string parameters;
        for (const auto& [type, name] : Function.Parameters) {
            if (!parameters.empty())
                parameters += ", ";
            if (language_ == TTranslatedLanguage::Hlsl)
                parameters += Type(type) + " " + Name(name);
            else
                parameters += Name(name) + (Assigns(Function.Body, name) ? "_in" : "") + ": " + Type(type);
        }
        if (language_ == TTranslatedLanguage::Hlsl)
            return Type(Function.Type) + " " + Name(Function.Name) + "(" + parameters + ")";
        return "fn " + Name(Function.Name) + "(" + parameters + ")" + (Function.Type == "void" ? "" : " -> " + Type(Function.Type));
    }

    // Tells whether the expression changes the variable Name, by an assignment or by ++ or --. The
    // text's last character finds "=", "+=" and the like, once the four comparisons that end in
    // '=' are ruled out; a prefix of two characters can only be ++ or --.
    static bool Assigns(const TExpr& Expr, const std::string& Name)
    {
        const bool changes = (Expr.Kind == TExpr::TKind::Binary && Expr.Text.back() == '=' && Expr.Text != "=="
                                 && Expr.Text != "!=" && Expr.Text != "<=" && Expr.Text != ">=")
            || Expr.Kind == TExpr::TKind::Postfix || (Expr.Kind == TExpr::TKind::Prefix && Expr.Text.size() == 2);
        if (changes) {
            // Writing to a part of a variable changes the variable, so members and parentheses are
            // peeled off: p.xy += d and (p).x = 0.0 both count as changing p.
            const TExpr* target = &Expr.Parts[0];
            while (target->Kind == TExpr::TKind::Member || target->Kind == TExpr::TKind::Group)
                target = &target->Parts[0];
            if (target->Kind == TExpr::TKind::Name && target->Text == Name)
                return true;
        }
        for (const TExpr& part : Expr.Parts)
            if (Assigns(part, Name))
                return true;
        return false;
    }

    static bool Assigns(const TStatement& Statement, const std::string& Name)
    {
        for (const TExpr& expr : Statement.Exprs)
            if (Assigns(expr, Name))
                return true;
        for (const TStatement& inner : Statement.Body)
            if (Assigns(inner, Name))
                return true;
        return false;
    }

    // WGSL's var declares one name, so "int a = 1, b;" becomes two lines, "var a: i32 = 1;" and
    // "var b: i32;", while HLSL keeps the list. Inline is for the head of a for, which writes the
    // ';' itself.
    std::string Declaration(const TStatement& Statement, const std::string& Indent, bool Inline)
    {
        std::string out;
        for (const auto& [name, value] : Statement.Declared) {
            types_.Variable(name, Statement.Type);
            if (language_ == TTranslatedLanguage::Wgsl) {
                out += (out.empty() ? "" : "\n" + Indent) + "var " + Name(name) + ": " + Type(Statement.Type)
                    + (value ? " = " + Expr(*value) : "") + (Inline ? "" : ";");
            } else {
                out += (out.empty() ? Type(Statement.Type) + " " : ", ") + Name(name) + (value ? " = " + Expr(*value) : "");
            }
        }
        if (language_ == TTranslatedLanguage::Hlsl && !Inline)
            out += ";";
        return out;
    }

    // A statement's text, each line indented; WGSL's if and for take braces.
    std::string Statement(const TStatement& Statement, const std::string& Indent)
    {
        std::string out;
        for (const std::string& comment : Statement.Comments)
            out += Indent + comment + "\n";
        const std::string trailing = Trailing(Statement.Trailing);
        switch (Statement.Kind) {
        case TStatement::TKind::Block:
            out += Indent + "{\n";
            for (const TStatement& inner : Statement.Body)
                out += this->Statement(inner, Indent + "    ");
            return out + Indent + "}\n";
        case TStatement::TKind::Declaration:
            return out + Indent + Declaration(Statement, Indent, false) + trailing + "\n";
        case TStatement::TKind::Expression:
            return out + Indent + Expr(Statement.Exprs[0]) + ";" + trailing + "\n";
        case TStatement::TKind::Return:
            return out + Indent + "return" + (Statement.Exprs.empty() ? "" : " " + Expr(Statement.Exprs[0])) + ";" + trailing
                + "\n";
        case TStatement::TKind::For: {
            const TStatement& start = Statement.Body[0];
            // Written in a statement of its own, ahead of the condition and the step: Declaration
            // records the loop variable's type, and their comparisons may ask for it.
            const std::string from = start.Kind == TStatement::TKind::Declaration ? Declaration(start, Indent, true)
                                                                                   : Expr(start.Exprs[0]);
            out += Indent + "for (" + from + "; " + Expr(Statement.Exprs[0]) + "; " + Expr(Statement.Exprs[1]) + ")";
            return out + Branch(Statement.Body[1], Indent) + "\n";
        }
        case TStatement::TKind::If: {
            out += Indent + "if (" + Expr(Statement.Exprs[0]) + ")";
            // Walks down a chain of else-ifs in a loop instead of by recursion, so that the chain
            // stays at one indent rather than nesting deeper with each branch. In each round, at
            // is the If whose branch is being written.
            const TStatement* at = &Statement;
            while (true) {
                out += Branch(at->Body[0], Indent, at->Trailing);
                if (at->Body.size() < 2)
                    break;
                const TStatement& otherwise = at->Body[1];
                if (otherwise.Kind == TStatement::TKind::If && otherwise.Comments.empty()) {
                    // After a closing brace the else goes on the same line; after a bare statement
                    // it needs a line of its own.
                    out += (Braced(at->Body[0]) ? " " : "\n" + Indent) + "else if (" + Expr(otherwise.Exprs[0]) + ")";
                    at = &otherwise;
                    continue;
                }
                out += (Braced(at->Body[0]) ? " " : "\n" + Indent) + "else" + Branch(otherwise, Indent);
                break;
            }
            return out + "\n";
        }
        }
        return out;
    }

    bool Braced(const TStatement& Body) const
    {
        return language_ == TTranslatedLanguage::Wgsl || Body.Kind == TStatement::TKind::Block;
    }

    // The body of an if, else or for, after its head: on the same line as
    // a single statement where the language allows it, else in braces.
    std::string Branch(const TStatement& Body, const std::string& Indent, const std::string& HeadComment = {})
    {
        if (!Braced(Body)) {
            const std::string inner = this->Statement(Body, Indent + "    ");
            // A body goes beside its head only if its text has a single line and it is no if or
            // for. A head comment rules this out as well: it runs to the line's end and would
            // swallow the statement.
            const bool oneLine = HeadComment.empty() && Body.Comments.empty() && inner.find('\n') + 1 == inner.size()
                && Body.Kind != TStatement::TKind::If && Body.Kind != TStatement::TKind::For;
            // Cuts the indent (Indent plus four spaces) from the front and the newline from the
            // end, hence the 4 and the 5. Every return of Branch leaves the last newline to the
            // caller, which may still have an else to add.
            if (oneLine)
                return " " + inner.substr(Indent.size() + 4, inner.size() - Indent.size() - 5);
            return Trailing(HeadComment) + "\n" + inner.substr(0, inner.size() - 1);
        }
        const std::vector<TStatement> single { Body };
        // A block's own statements are put straight between the braces written here; written as a
        // statement, the block would bring a second pair.
        const std::vector<TStatement>& statements = Body.Kind == TStatement::TKind::Block ? Body.Body : single;
        std::string out = " {" + Trailing(HeadComment) + "\n";
        for (const TStatement& inner : statements)
            out += this->Statement(inner, Indent + "    ");
        return out + Indent + "}";
    }

    // Whether an operand holds together without parentheses. A Group counts, so what the source
    // has already put in parentheses does not get a second pair.
    static bool Unary(const TExpr& Expr) { return Expr.Kind != TExpr::TKind::Binary && Expr.Kind != TExpr::TKind::Conditional; }

    std::string Expr(const TExpr& Expr)
    {
        switch (Expr.Kind) {
        case TExpr::TKind::Name:
            return Name(Expr.Text);
        case TExpr::TKind::Number:
            return Expr.Text;
        case TExpr::TKind::Group:
            return "(" + this->Expr(Expr.Parts[0]) + ")";
        case TExpr::TKind::Member:
            return this->Expr(Expr.Parts[0]) + "." + Expr.Text;
        case TExpr::TKind::Prefix:
            return Expr.Text + this->Expr(Expr.Parts[0]);
        case TExpr::TKind::Postfix:
            return this->Expr(Expr.Parts[0]) + Expr.Text;
        case TExpr::TKind::Call:
            return Call(Expr);
        case TExpr::TKind::Conditional: {
            const std::string condition = this->Expr(Expr.Parts[0]), yes = this->Expr(Expr.Parts[1]),
                              no = this->Expr(Expr.Parts[2]);
            if (language_ == TTranslatedLanguage::Wgsl)
                return "select(" + no + ", " + yes + ", " + condition + ")";
            return condition + " ? " + yes + " : " + no;
        }
        case TExpr::TKind::Binary:
            return Binary(Expr);
        }
        return {};
    }

    std::string Call(const TExpr& Expr)
    {
        std::string arguments;
        for (const TExpr& part : Expr.Parts)
            arguments += (arguments.empty() ? "" : ", ") + this->Expr(part);
        // Other functions keep their name and the order of their arguments, unless Renamed gives
        // another name.
        if (!IsType(Expr.Text))
            return Name(Expr.Text) + "(" + arguments + ")";
        // HLSL makes a vector of one value, or of another vector, by a cast.
        if (language_ == TTranslatedLanguage::Hlsl && VectorSize(Expr.Text) && Expr.Parts.size() == 1)
            return "((" + Type(Expr.Text) + ")(" + arguments + "))";
        return Type(Expr.Text) + "(" + arguments + ")";
    }

    std::string Binary(const TExpr& Expr)
    {
        const std::string& op = Expr.Text;
        std::string left = this->Expr(Expr.Parts[0]), right = this->Expr(Expr.Parts[1]);
        if (language_ == TTranslatedLanguage::Wgsl) {
            // WGSL takes bit operations and shifts of unary operands only,
            // and && beside || only in parentheses.
            static const std::set<std::string> Bits { "&", "|", "^", "<<", ">>" };
            // Whether an operand needs parentheses under this operator: a + b << c becomes (a + b)
            // << c, and a && b || c becomes (a && b) || c. A chain such as a & b & c gets them
            // too, as (a & b) & c, which changes nothing in its value.
            const auto mixes = [&](const TExpr& Part) {
                if (Unary(Part))
                    return false;
                if (Bits.contains(op) || Bits.contains(Part.Text))
                    return true;
                return (op == "&&" && Part.Text == "||") || (op == "||" && Part.Text == "&&");
            };
            // An assignment's right side is a whole expression already, so a = b & c needs no
            // parentheses.
            const bool assigning = op.back() == '=' && op != "==" && op != "!=" && op != "<=" && op != ">=";
            if (!assigning) {
                if (mixes(Expr.Parts[0]))
                    left = "(" + left + ")";
                if (mixes(Expr.Parts[1]))
                    right = "(" + right + ")";
            }
        }
        const std::string text = left + " " + op + " " + right;
        // A comparison of vectors is one truth, as GLSL's == and != are.
        if ((op == "==" || op == "!=") && (VectorSize(types_.Of(Expr.Parts[0])) || VectorSize(types_.Of(Expr.Parts[1]))))
            return (op == "==" ? "all(" : "any(") + text + ")";
        return text;
    }

    TTranslatedLanguage language_;
    const std::map<std::string, std::string>& renamed_;
    TTypes types_;
};

} // namespace

// The whole code is read before the first word is written, so code that cannot be read throws and
// gives no partial text. Empty code gives an empty string.
std::string TranslatedGlsl(std::string_view Code, TTranslatedLanguage Language, const std::map<std::string, std::string>& Renamed)
{
    TReader reader(Code);
    const std::vector<TFunction> functions = reader.Functions();
    return TWriter(Language, Renamed).Program(functions);
}
