// The runtime's regular expressions: a recursive-descent compiler to an instruction
// program, and a search that runs the program as an automaton. Portable.
#include "runtime/format/regex.h"

#include "runtime/format/case_fold.h"

#include <array>
#include <bitset>
#include <string>
#include <utility>
#include <vector>

namespace tsl::format {
namespace {

// Instructions of the compiled program. kChar, kAny and kSet consume one character; the others are
// followed at the current offset without consuming. Only kSplit and kJmp use x and y, which are
// indexes into the code vector.
enum class Op : std::uint8_t {
  kChar,   // one given character
  kAny,    // any one character
  kSet,    // one character in (or, negated, not in) a set
  kBol,    // start of text
  kEol,    // end of text
  kSplit,  // try x first, then y
  kJmp,    // continue at x
  kMatch,  // end of the program
};

// One instruction. ch holds the already folded character for kChar, set indexes Program::sets for
// kSet, and negated inverts the set test.
struct Inst {
  Op op;
  unsigned char ch = 0;
  bool negated = false;
  int x = 0;
  int y = 0;
  int set = 0;
};

using CharSet = std::bitset<256>;

// Pattern syntax tree, built by the parser and then lowered into instructions.
enum class Kind : std::uint8_t { kChar, kAny, kSet, kBol, kEol, kConcat, kAlt, kStar, kPlus, kQuest };

// Children are indexes into the parser's node vector rather than pointers, so they stay valid
// while the vector grows. set indexes the parser's set list and is -1 for nodes without one.
struct Node {
  explicit Node(Kind k, unsigned char c = 0, bool neg = false, int s = -1, std::vector<int> kids = {})
      : kind(k), ch(c), negated(neg), set(s), children(std::move(kids)) {}
  Kind kind;
  unsigned char ch;
  bool negated;
  int set;
  std::vector<int> children;
};

}  // namespace

// bytes is the size charged by the parser, not the length of code. anchored holds only when the
// first instruction is kBol, as for "^ab". A pattern like "^a|b" starts with a split and is not
// anchored.
struct Regex::Program {
  std::vector<Inst> code;
  std::vector<CharSet> sets;
  bool nocase = false;
  bool anchored = false;
  std::size_t bytes = 0;
};

namespace {

// These characters cannot stand unescaped as a literal. ']' and '-' are ordinary outside a set.
bool IsSpecial(char c) {
  switch (c) {
    case '^': case '$': case '.': case '[': case '{': case '}': case '|':
    case '?': case '+': case '*': case '\\':
      return true;
    default:
      return false;
  }
}

bool IsQuantifier(char c) { return c == '*' || c == '+' || c == '?'; }

// Node sizes follow the classic compiled layout (a 3-byte node header, then operands),
// so the size limit means what it always meant for a given pattern.
constexpr std::size_t kNodeBytes = 3;

class Parser {
 public:
  Parser(std::string_view pattern, bool nocase) : m_pattern(pattern), m_nocase(nocase) {}

  // Expression stops without consuming an unmatched '}', so a position short of the end means a
  // stray brace. The extra 1 + 3 bytes cover the header and the kMatch that Compile appends, and
  // the limit is checked again after adding them. The sets are moved out here, and the nodes are
  // left for TakeNodes.
  std::optional<int> ParseAll(std::size_t& bytes, std::vector<CharSet>& sets) {
    std::optional<int> root = Expression(0);
    if (!root || m_pos != m_pattern.size()) return std::nullopt;  // a stray "}"
    m_bytes += 1 + kNodeBytes;  // program header and the end node
    if (m_bytes > kMaxRegexProgramBytes) return std::nullopt;
    bytes = m_bytes;
    sets = std::move(m_sets);
    return root;
  }

  std::vector<Node> TakeNodes() { return std::move(m_nodes); }

 private:
  int Add(Node node) {
    m_nodes.push_back(std::move(node));
    return static_cast<int>(m_nodes.size() - 1);
  }
  // Callers abandon the parse as soon as this returns false, so the running count only ever grows.
  bool Grow(std::size_t n) {
    m_bytes += n;
    return m_bytes <= kMaxRegexProgramBytes;
  }
  bool AtEnd() const { return m_pos >= m_pattern.size(); }
  char Peek() const { return m_pattern[m_pos]; }

  // Anchors count as nullable because they consume nothing. Branch uses this to reject * and +
  // over atoms that can match empty, such as "{a*}*" or "^+", which would loop without consuming.
  // '?' is still allowed over them.
  bool Nullable(int id) const {
    const Node& n = m_nodes[id];
    switch (n.kind) {
      case Kind::kBol: case Kind::kEol: case Kind::kStar: case Kind::kQuest:
        return true;
      case Kind::kConcat:
        for (int c : n.children)
          if (!Nullable(c)) return false;
        return true;
      case Kind::kAlt:
        for (int c : n.children)
          if (Nullable(c)) return true;
        return false;
      case Kind::kPlus:
        return Nullable(n.children[0]);
      default:
        return false;
    }
  }

  // expression -> branch { "|" branch }
  std::optional<int> Expression(int depth) {
    // A single branch is returned as it is, with no alternation node around it.
    Node alt{Kind::kAlt};
    for (;;) {
      std::optional<int> b = Branch(depth);
      if (!b) return std::nullopt;
      alt.children.push_back(*b);
      if (AtEnd() || Peek() != '|') break;
      ++m_pos;
    }
    if (alt.children.size() == 1) return alt.children[0];
    return Add(std::move(alt));
  }

  // branch -> { quantified-atom }
  std::optional<int> Branch(int depth) {
    // Every branch is charged one node header, even an empty one such as the right side of "a|".
    // An empty branch becomes a concatenation with no children, which emits no code and so matches
    // the empty string.
    if (!Grow(kNodeBytes)) return std::nullopt;
    Node seq{Kind::kConcat};
    bool last_was_plain_char = false;
    // '|' and '}' are left unconsumed for Expression and for the group case in Atom.
    while (!AtEnd() && Peek() != '|' && Peek() != '}') {
      if (IsQuantifier(Peek())) return std::nullopt;  // a quantifier that follows nothing
      bool plain_char = false;
      std::optional<int> atom = Atom(depth, plain_char);
      if (!atom) return std::nullopt;
      if (!AtEnd() && IsQuantifier(Peek())) {
        char q = Peek();
        ++m_pos;
        // A quantifier directly after another, as in "a**" or "a*?", is invalid.
        if (!AtEnd() && IsQuantifier(Peek())) return std::nullopt;  // nested quantifier
        if (q != '?' && Nullable(*atom)) return std::nullopt;
        bool simple = m_nodes[*atom].kind == Kind::kChar || m_nodes[*atom].kind == Kind::kAny ||
                      m_nodes[*atom].kind == Kind::kSet;
        // A * or + over one character, any or set costs one header. A '?', or any quantifier over
        // a group, costs three. For example "a*" adds 3 and "{ab}*" adds 9.
        if (!Grow(q == '?' || !simple ? 3 * kNodeBytes : kNodeBytes)) return std::nullopt;
        Kind k = q == '*' ? Kind::kStar : q == '+' ? Kind::kPlus : Kind::kQuest;
        atom = Add(Node{k, 0, false, -1, {*atom}});
        // A quantified atom no longer takes part in a literal run.
        plain_char = false;
      }
      // A run of ordinary characters shares one literal node.
      if (plain_char && last_was_plain_char) {
        if (!Grow(1)) return std::nullopt;
      } else if (plain_char) {
        if (!Grow(kNodeBytes + 2)) return std::nullopt;
      }
      last_was_plain_char = plain_char;
      seq.children.push_back(*atom);
    }
    if (seq.children.size() == 1) return seq.children[0];
    return Add(std::move(seq));
  }

  // atom -> "^" | "$" | "." | "[" set "]" | "{" expression "}" | "\" char | char
  std::optional<int> Atom(int depth, bool& plain_char) {
    // The first character is consumed before dispatch, so the cases below read from the character
    // after it.
    char c = Peek();
    ++m_pos;
    switch (c) {
      case '^':
        return Grow(kNodeBytes) ? std::optional<int>(Add(Node{Kind::kBol})) : std::nullopt;
      case '$':
        return Grow(kNodeBytes) ? std::optional<int>(Add(Node{Kind::kEol})) : std::nullopt;
      case '.':
        return Grow(kNodeBytes) ? std::optional<int>(Add(Node{Kind::kAny})) : std::nullopt;
      case '[':
        return Set();
      case '{': {
        // This limit on nested braces also bounds the recursion through Expression.
        if (depth + 1 > kMaxRegexGroupDepth) return std::nullopt;
        if (!Grow(2 * kNodeBytes)) return std::nullopt;
        std::optional<int> inner = Expression(depth + 1);
        // The inner expression must stop at '}'. Reaching the end of the pattern means the group
        // is unclosed.
        if (!inner || AtEnd() || Peek() != '}') return std::nullopt;
        ++m_pos;
        // A group is a concatenation of one, so that a following quantifier treats it as
        // complex even when it holds one character.
        return Add(Node{Kind::kConcat, 0, false, -1, {*inner}});
      }
      case '\\':
        // A trailing backslash is invalid. Otherwise the next character is taken literally, even
        // when it is special.
        if (AtEnd()) return std::nullopt;
        c = Peek();
        ++m_pos;
        break;
      default:
        if (IsSpecial(c)) return std::nullopt;  // "}" without "{" and the like
        break;
    }
    // Only literal characters set plain_char, which lets Branch charge a run of them as one node.
    plain_char = true;
    return Add(Node{Kind::kChar, Fold(static_cast<unsigned char>(c))});
  }

  // set -> [ "^" | "~" ] [ "]" | "-" ] { char | char "-" char } "]"
  std::optional<int> Set() {
    // A ']' or '-' right after the optional negation is a member, not the end of the set or a
    // range. A range needs a character after '-' other than ']', so "[a-]" holds 'a' and '-'.
    // count includes duplicates: "[a-c]" counts 3, and the node costs a header plus count plus 1.
    CharSet members;
    bool negated = false;
    std::size_t count = 0;
    if (!AtEnd() && (Peek() == '^' || Peek() == '~')) {
      negated = true;
      ++m_pos;
    }
    if (!AtEnd() && (Peek() == ']' || Peek() == '-')) {
      members.set(Fold(static_cast<unsigned char>(Peek())));
      ++count;
      ++m_pos;
    }
    for (;;) {
      if (AtEnd()) return std::nullopt;  // missing "]"
      unsigned char c = static_cast<unsigned char>(Peek());
      ++m_pos;
      if (c == ']') break;
      if (!AtEnd() && Peek() == '-' && m_pos + 1 < m_pattern.size() && m_pattern[m_pos + 1] != ']') {
        unsigned char end = static_cast<unsigned char>(m_pattern[m_pos + 1]);
        m_pos += 2;
        // A reversed range such as "[z-a]" is invalid.
        if (end < c) return std::nullopt;
        for (unsigned v = c; v <= end; ++v) members.set(Fold(static_cast<unsigned char>(v)));
        count += end - c + 1u;
      } else {
        members.set(Fold(c));
        ++count;
      }
      // Checking on each step stops a long run of ranges early, before count grows without bound.
      if (count > kMaxRegexProgramBytes) return std::nullopt;
    }
    if (!Grow(kNodeBytes + count + 1)) return std::nullopt;
    m_sets.push_back(members);
    return Add(Node{Kind::kSet, 0, negated, static_cast<int>(m_sets.size() - 1)});
  }

  unsigned char Fold(unsigned char c) const { return m_nocase ? FoldCase(c) : c; }

  std::string_view m_pattern;
  bool m_nocase;
  std::size_t m_pos = 0;
  std::size_t m_bytes = 0;
  std::vector<Node> m_nodes;
  std::vector<CharSet> m_sets;
};

// Lowers the syntax tree into instructions. Alternatives and loops become splits whose
// first target is the preferred path, so the program reads like the backtracking order.
class Emitter {
 public:
  Emitter(const std::vector<Node>& nodes, std::vector<Inst>& code) : m_nodes(nodes), m_code(code) {}

  // Appends the code for the node at the end of m_code. Splits and jumps are pushed before their
  // targets are known and patched once the body has been emitted.
  void Emit(int id) {
    const Node& n = m_nodes[id];
    switch (n.kind) {
      case Kind::kChar:
        Push(Inst{Op::kChar, n.ch});
        break;
      case Kind::kAny:
        Push(Inst{Op::kAny});
        break;
      case Kind::kSet:
        Push(Inst{Op::kSet, 0, n.negated, 0, 0, n.set});
        break;
      case Kind::kBol:
        Push(Inst{Op::kBol});
        break;
      case Kind::kEol:
        Push(Inst{Op::kEol});
        break;
      case Kind::kConcat:
        for (int c : n.children) Emit(c);
        break;
      // Each alternative but the last gets a split, to itself or to the next alternative, plus a
      // jump past the end that is patched at the end. For "a|b" this gives: 0 split 1,3; 1 char a;
      // 2 jmp 4; 3 char b; and 4 is whatever follows.
      case Kind::kAlt: {
        std::vector<int> jumps;
        for (std::size_t i = 0; i < n.children.size(); ++i) {
          if (i + 1 < n.children.size()) {
            int split = Push(Inst{Op::kSplit});
            m_code[split].x = Here();
            Emit(n.children[i]);
            jumps.push_back(Push(Inst{Op::kJmp}));
            m_code[split].y = Here();
          } else {
            Emit(n.children[i]);
          }
        }
        for (int j : jumps) m_code[j].x = Here();
        break;
      }
      // The body jumps back to the split, and x points into the body, so repeating is preferred to
      // leaving the loop.
      case Kind::kStar: {
        int split = Push(Inst{Op::kSplit});
        m_code[split].x = Here();
        Emit(n.children[0]);
        int back = Push(Inst{Op::kJmp});
        m_code[back].x = split;
        m_code[split].y = Here();
        break;
      }
      // The body runs once; then a split either returns to its start or continues on.
      case Kind::kPlus: {
        int start = Here();
        Emit(n.children[0]);
        int split = Push(Inst{Op::kSplit});
        m_code[split].x = start;
        m_code[split].y = Here();
        break;
      }
      case Kind::kQuest: {
        int split = Push(Inst{Op::kSplit});
        m_code[split].x = Here();
        Emit(n.children[0]);
        m_code[split].y = Here();
        break;
      }
    }
  }

 private:
  int Here() const { return static_cast<int>(m_code.size()); }
  int Push(Inst inst) {
    m_code.push_back(inst);
    return Here() - 1;
  }
  const std::vector<Node>& m_nodes;
  std::vector<Inst>& m_code;
};

// Set of program counters with insertion order, cleared in constant time.
class ThreadList {
 public:
  // m_sparse maps a pc to its slot. Stale entries do no harm because Contains checks that the slot
  // points back to the pc, so Clear only resets the size. n must exceed every pc, and each pc is
  // added at most once per list, which keeps the dense arrays from overflowing.
  explicit ThreadList(std::size_t n) : m_sparse(n, 0), m_pcs(n), m_starts(n) {}
  bool Contains(int pc) const {
    std::size_t i = m_sparse[pc];
    return i < m_size && m_pcs[i] == pc;
  }
  void Add(int pc, long start) {
    m_sparse[pc] = m_size;
    m_pcs[m_size] = pc;
    m_starts[m_size] = start;
    ++m_size;
  }
  void Clear() { m_size = 0; }
  std::size_t Size() const { return m_size; }
  int Pc(std::size_t i) const { return m_pcs[i]; }
  long Start(std::size_t i) const { return m_starts[i]; }

 private:
  std::vector<std::size_t> m_sparse;
  std::vector<int> m_pcs;
  std::vector<long> m_starts;
  std::size_t m_size = 0;
};

bool StartsAnchored(const std::vector<Inst>& code) { return !code.empty() && code[0].op == Op::kBol; }

}  // namespace

Regex::Regex(std::unique_ptr<Program> program) : m_program(std::move(program)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

// A pattern longer than the byte limit cannot fit, so it is rejected before parsing. The parser
// yields the tree and the byte count. The emitter lowers the root, and the final kMatch is
// appended here.
std::optional<Regex> Regex::Compile(std::string_view pattern, bool nocase) {
  if (pattern.size() > kMaxRegexProgramBytes) return std::nullopt;
  Parser parser(pattern, nocase);
  auto program = std::make_unique<Program>();
  std::optional<int> root = parser.ParseAll(program->bytes, program->sets);
  if (!root) return std::nullopt;
  std::vector<Node> nodes = parser.TakeNodes();
  Emitter(nodes, program->code).Emit(*root);
  program->code.push_back(Inst{Op::kMatch});
  program->nocase = nocase;
  program->anchored = StartsAnchored(program->code);
  return Regex(std::move(program));
}

std::size_t Regex::ProgramBytes() const { return m_program->bytes; }

// Runs the program breadth-first. At each offset, current holds the threads sitting at consuming
// instructions or at kMatch. Each thread whose instruction accepts the character continues into
// next. A thread carries the offset where its match began, and best keeps the smallest start that
// reached kMatch.
long Regex::Search(std::string_view text) const {
  const Program& p = *m_program;
  const std::size_t n = p.code.size();
  ThreadList current(n), next(n);
  std::vector<int> stack;
  stack.reserve(n);
  long best = -1;
  const long length = static_cast<long>(text.size());

  // Follows the empty transitions from pc at text offset pos, adding every reachable
  // consuming instruction (and the end) to the list with the given start.
  auto add = [&](ThreadList& list, int pc0, long pos, long start) {
    // Pushing y before x makes x pop first, so the preferred path enters the list first. Contains
    // stops revisits, which also ends the cycles that loops create.
    stack.push_back(pc0);
    while (!stack.empty()) {
      int pc = stack.back();
      stack.pop_back();
      if (list.Contains(pc)) continue;
      list.Add(pc, start);
      const Inst& in = p.code[pc];
      switch (in.op) {
        case Op::kJmp:
          stack.push_back(in.x);
          break;
        case Op::kSplit:
          stack.push_back(in.y);
          stack.push_back(in.x);
          break;
        case Op::kBol:
          // kBol passes only at offset 0 and kEol only at the end of the text.
          if (pos == 0) stack.push_back(pc + 1);
          break;
        case Op::kEol:
          if (pos == length) stack.push_back(pc + 1);
          break;
        default:
          break;
      }
    }
  };

  for (long pos = 0; pos <= length; ++pos) {
    // Threads that started earlier come first in the list and win any tie for a
    // state, so the list stays ordered by start and the first match found is earliest.
    if (best < 0 && (!p.anchored || pos == 0)) add(current, 0, pos, pos);
    if (current.Size() == 0) {
      // With no threads left, a known match cannot be beaten. An anchored program cannot start a
      // match later, so the search ends.
      if (best >= 0 || p.anchored) break;
      continue;
    }
    next.Clear();
    unsigned char c = 0;
    if (pos < length) {
      c = static_cast<unsigned char>(text[pos]);
      if (p.nocase) c = FoldCase(c);
    }
    for (std::size_t i = 0; i < current.Size(); ++i) {
      const Inst& in = p.code[current.Pc(i)];
      long start = current.Start(i);
      // A thread that started at or after best cannot give an earlier match, so it is dropped.
      if (best >= 0 && start >= best) continue;
      if (in.op == Op::kMatch) {
        if (best < 0 || start < best) best = start;
        continue;
      }
      // Past the last character nothing can consume, but kMatch threads were handled above, which
      // lets an empty match at the end count.
      if (pos >= length) continue;
      bool step = false;
      switch (in.op) {
        case Op::kChar:
          step = in.ch == c;
          break;
        case Op::kAny:
          step = true;
          break;
        case Op::kSet:
          step = p.sets[in.set].test(c) != in.negated;
          break;
        default:
          break;
      }
      if (step) add(next, current.Pc(i) + 1, pos + 1, start);
    }
    std::swap(current, next);
    // A match at offset 0 cannot be beaten, so the search stops.
    if (best == 0) break;
  }
  return best;
}

}  // namespace tsl::format
