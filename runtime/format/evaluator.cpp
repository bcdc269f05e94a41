// The evaluator's contexts: scopes of bound names, BIND and its relatives, parsing and
// computing through a context, and each thread's context. Portable.
#include "runtime/format/evaluator.h"

#include "runtime/core/thread_end.h"
#include "runtime/format/eval_builtins.h"
#include "runtime/format/eval_parser.h"
#include "runtime/format/eval_simplify.h"
#include "runtime/format/eval_tokenizer.h"
#include "runtime/format/locale.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace tsl::format {

// Scopes order their names by the runtime's collation.
struct NameLess {
  using is_transparent = void;
  // is_transparent lets find take a string_view without building a std::string key.
  bool operator()(std::string_view a, std::string_view b) const { return CompareNames(a, b) < 0; }
};

class Scope {
 public:
  // A hiding scope stops lookups and unbinds after itself, so names in outer scopes stay out of
  // reach.
  explicit Scope(bool hides) : m_hides(hides) {}
  bool Hides() const { return m_hides; }
  const Symbol* Find(std::string_view name) const {
    auto it = m_symbols.find(name);
    // The pointer refers to the map's node. It stays valid until the name is removed or the scope
    // is popped; rebinding the name assigns into the same node.
    return it == m_symbols.end() ? nullptr : &it->second;
  }
  void Put(Symbol symbol) {
    std::string key = symbol.name;
    // insert_or_assign overwrites an existing entry, so binding a name twice in one scope leaves
    // one symbol, the last one.
    m_symbols.insert_or_assign(std::move(key), std::move(symbol));
  }
  bool Remove(std::string_view name) {
    auto it = m_symbols.find(name);
    if (it == m_symbols.end()) return false;
    m_symbols.erase(it);
    return true;
  }

 private:
  std::map<std::string, Symbol, NameLess> m_symbols;
  bool m_hides;
};

namespace {

// The outermost scope: keyword operators and built-in functions, shared by all threads
// and never hidden or changed.
const Scope& KeywordScope() {
  // Built on the first call; the language guarantees that a function-local static is initialized
  // once even when threads race to that first call. Keywords go in first, so a built-in of the
  // same name would replace one through Put.
  static const Scope scope = [] {
    Scope s(false);
    const struct {
      const char* name;
      OpCode op;
    } kKeywords[] = {{"AND", OpCode::kAnd}, {"NOT", OpCode::kNot}, {"OR", OpCode::kOr}, {"XOR", OpCode::kXor}};
    for (const auto& k : kKeywords) {
      Symbol sym;
      sym.name = k.name;
      sym.kind = SymbolKind::kKeyword;
      sym.type = ResultType::kTruth;
      sym.op = k.op;
      s.Put(std::move(sym));
    }
    std::size_t count = 0;
    const Builtin* table = BuiltinTable(count);
    for (std::size_t i = 0; i < count; ++i) {
      Symbol sym;
      sym.name = table[i].name;
      sym.kind = SymbolKind::kBuiltin;
      sym.type = table[i].type;
      // The symbol points into the built-in table, which must therefore outlive this static scope.
      sym.builtin = &table[i];
      s.Put(std::move(sym));
    }
    return s;
  }();
  return scope;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Nodes and variables.

Node::~Node() = default;

// Type codes below 7 give long, codes above 17 give text, and 7 through 17 give real; for example,
// 7 gives real.
ResultType ResultTypeForTypeCode(int type_code) {
  if (type_code < 7) return ResultType::kLong;
  if (type_code > 17) return ResultType::kText;
  return ResultType::kReal;
}

void LongVariable::GetText(std::string& out) const { out = std::to_string(*m_p); }
std::int32_t RealVariable::GetLong() const { return RealToLong(*m_p); }
void RealVariable::GetText(std::string& out) const { out = RealToText(*m_p); }
std::int32_t TextVariable::GetLong() const { return TextToLong(*m_p); }
double TextVariable::GetReal() const { return TextToReal(*m_p); }
void TextVariable::GetText(std::string& out) const {
  // Fixed-length text reads without its trailing blanks.
  std::size_t n = m_p->size();
  while (n > 0 && (*m_p)[n - 1] == ' ') --n;
  out.assign(*m_p, 0, n);
}

// ---------------------------------------------------------------------------------
// Contexts.

EvalContext::EvalContext() { m_scopes.push_back(std::make_unique<Scope>(false)); }
// Has no scopes at all; every binding operation checks m_complete first. Lookup still finds
// keywords and built-ins.
EvalContext::EvalContext(Incomplete) : m_complete(false) {}
EvalContext::~EvalContext() = default;

// Searches innermost first and stops after the first hiding scope; the keyword scope is searched
// last. A bound name therefore shadows a built-in or keyword of the same name.
const Symbol* EvalContext::Lookup(std::string_view name) const {
  for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
    if (const Symbol* s = (*it)->Find(name)) return s;
    if ((*it)->Hides()) break;
  }
  return KeywordScope().Find(name);
}

namespace {

// The name BIND uses: at most 99 characters, ending before the first character that
// cannot belong to a name.
std::string BindName(std::string_view text) {
  // Truncates to 99 characters before scanning. "Total, x" gives "Total" and "A$B" gives "A$"; "
  // X" gives an empty name.
  text = text.substr(0, std::min(text.size(), kMaxNameLength));
  std::size_t n = 0;
  while (n < text.size() && eval_internal::IsNameChar(static_cast<unsigned char>(text[n]))) ++n;
  if (n < text.size() && eval_internal::IsNameSuffix(static_cast<unsigned char>(text[n]))) ++n;
  return std::string(text.substr(0, n));
}

}  // namespace

EvalStatus EvalContext::Bind(std::string_view name, const BoundValue* variable) {
  if (!m_complete) return {EvalError::kUnknownContext, {}};
  Symbol sym;
  sym.name = BindName(name);
  sym.kind = SymbolKind::kVariable;
  sym.type = ResultTypeForTypeCode(variable ? variable->TypeCode() : int(core::TypeCode::kLong));
  sym.value = variable;
  // An empty name or a null variable stores nothing, yet the status is still success.
  if (!sym.name.empty() && variable) m_scopes.back()->Put(std::move(sym));
  return {};
}

EvalStatus EvalContext::BindObject(std::string_view name, const BoundValue* object) {
  if (!m_complete) return {EvalError::kUnknownContext, {}};
  Symbol sym;
  sym.name = BindName(name);
  sym.kind = SymbolKind::kObject;
  sym.type = ResultTypeForTypeCode(object ? object->TypeCode() : int(core::TypeCode::kString));
  sym.value = object;
  if (!sym.name.empty() && object) m_scopes.back()->Put(std::move(sym));
  return {};
}

// Removes the name from each scope down to and including the first hiding one. A name bound
// nowhere still succeeds.
EvalStatus EvalContext::Unbind(std::string_view name) {
  if (!m_complete) return {EvalError::kUnknownContext, {}};
  std::string key = BindName(name);
  for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
    (*it)->Remove(key);
    if ((*it)->Hides()) break;
  }
  return {};
}

EvalStatus EvalContext::PushBind(bool keep_outer) {
  if (!m_complete) return {EvalError::kUnknownContext, {}};
  m_scopes.push_back(std::make_unique<Scope>(!keep_outer));
  return {};
}

EvalStatus EvalContext::PopBind() {
  if (!m_complete) return {EvalError::kUnknownContext, {}};
  // The base scope made by the constructor is never popped, so a stack of one scope reports 1012.
  if (m_scopes.size() <= 1) return {EvalError::kMismatchedPushBind, {}};
  m_scopes.pop_back();
  return {};
}

NodePtr EvalContext::Parse(std::string_view text, EvalStatus& status) {
  status = {};
  if (!m_complete) {
    status.code = EvalError::kUnknownContext;
    return nullptr;
  }
  NodePtr root = eval_internal::ParseExpression(text, *this, status);
  if (!root) return nullptr;
  // m_status is cleared first so that errors left over from earlier computing are not blamed on
  // folding. A folding error replaces the parse status, but the tree is still returned.
  m_status = {};
  eval_internal::Simplify(*this, root);
  EvalStatus folded = TakeStatus();
  if (!folded.ok()) status = folded;
  return root;
}

EvalValue EvalContext::Evaluate(std::string_view text, EvalStatus& status) {
  NodePtr root = Parse(text, status);
  if (!root) return EvalValue{};
  m_status = {};
  EvalValue v = Compute(*root);
  EvalStatus computed = TakeStatus();
  // An error already in status (from folding) wins over one posted while computing.
  if (status.ok()) status = computed;
  return v;
}

EvalStatus EvalContext::TakeStatus() {
  EvalStatus s = std::move(m_status);
  m_status = {};
  return s;
}

void EvalContext::Post(EvalError code, std::string_view detail) {
  // Keeps only the first error posted since the last TakeStatus.
  if (!m_status.ok()) return;
  m_status.code = code;
  m_status.detail.assign(detail);
}

// ---------------------------------------------------------------------------------
// Per-thread contexts.

namespace {

std::unique_ptr<EvalContext> DefaultFactory() { return std::make_unique<EvalContext>(); }

std::atomic<EvalContextFactory>& Factory() {
  // Atomic so that a thread loading the factory while another thread swaps it always sees a whole
  // pointer.
  static std::atomic<EvalContextFactory> factory{&DefaultFactory};
  return factory;
}

// Kept trivially destructible: thread-local destructors are unreliable with the
// Windows toolchain's threads (they have run on a map that was already gone), so the
// context is released by ResetThreadEvalContext, which the thread-end routine calls.
struct ThreadContextSlot {
  EvalContext* context = nullptr;
  bool tried = false;
};

ThreadContextSlot& Slot() {
  thread_local ThreadContextSlot slot;
  return slot;
}

}  // namespace

EvalContext* ThreadEvalContext() {
  ThreadContextSlot& slot = Slot();
  // `tried` stops a failing factory from being asked again on every call: the thread gets null
  // until ResetThreadEvalContext clears the flag. EnsureThreadEndRuns is called before the context
  // exists.
  if (!slot.context && !slot.tried) {
    slot.tried = true;
    core::EnsureThreadEndRuns();
    EvalContextFactory f = Factory().load();
    // The slot owns the raw pointer; ResetThreadEvalContext deletes it.
    slot.context = f ? f().release() : nullptr;
  }
  return slot.context;
}

// Threads that already have a context keep it; only first uses after the swap reach the new
// factory.
EvalContextFactory SetEvalContextFactory(EvalContextFactory factory) { return Factory().exchange(factory); }

void ResetThreadEvalContext() {
  ThreadContextSlot& slot = Slot();
  delete slot.context;
  slot.context = nullptr;
  // Clearing `tried` lets a later ThreadEvalContext call make a fresh context.
  slot.tried = false;
}

namespace {
// Every thread's context (and its bindings) goes with the thread.
[[maybe_unused]] const bool kContextReleasedAtThreadEnd =
    core::AddThreadEndProcedure(core::ThreadEndStage::kReleaseState, ResetThreadEvalContext);
}  // namespace

}  // namespace tsl::format
