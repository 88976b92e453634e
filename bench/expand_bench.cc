// Time per `derive(Serialize)` and per `derive(Deserialize)` in the core: a few definitions as
// users write them, and braced structs and enums of 10 to 10,000 fields or variants, whose
// fitted complexity must come out linear. Lexing happens once, outside the timed loop.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "src/lib.h"
#include "syntax/lexer.h"
#include "syntax/panic.h"
#include "syntax/token.h"

namespace {

// Panics with the lexer's message when a definition has a mistake, so a broken input cannot pass
// as a fast benchmark. The value is moved out of the local result, which saves copying a stream
// that can hold 10,000 fields.
syntax::TokenStream lexed(const std::string& source) {
  syntax::Result<syntax::TokenStream> tokens = syntax::lex(source);
  if (!tokens) syntax::panic("benchmark input does not lex: " + tokens.error().to_string());
  return std::move(tokens).value();
}

// A group counts as one tree plus everything inside it, and its two delimiters are not counted
// separately: `(u32, String)` gives 4, for the group, `u32`, the comma and `String`.
size_t count_tokens(const syntax::TokenStream& ts) {
  size_t n = 0;
  for (const syntax::TokenTree& t : ts) {
    ++n;
    if (const syntax::Group* g = t.group()) n += count_tokens(g->stream);
  }
  return n;
}

using Derive = syntax::TokenStream (*)(const syntax::TokenStream&);

// The caller lexes `input` beforehand and keeps it alive for the whole run. `out` is local to the
// loop body, so the measured time includes destroying the expansion as well as building it.
void expand(benchmark::State& state, Derive derive, const syntax::TokenStream& input) {
  for (auto _ : state) {
    syntax::TokenStream out = derive(input);
    // Without this the optimizer could treat the result as unused and drop work that is meant to
    // be measured.
    benchmark::DoNotOptimize(out);
  }
  state.counters["tokens_in"] = static_cast<double>(count_tokens(input));
  // Derives once more to get the output size. This comes after the loop, so neither this call nor
  // the counting is timed.
  state.counters["tokens_out"] = static_cast<double>(count_tokens(derive(input)));
}

// Definitions of the kind found in real crates, as the compiler hands them over: without the
// `derive` attribute itself.
const char* const kConfig = R"(
#[korvu(rename_all = "kebab-case")]
pub struct Config {
    pub name: String,
    #[korvu(rename = "ver")]
    pub version: (u32, u32, u32),
    #[korvu(skip_serializing_if = "Option::is_none")]
    pub description: Option<String>,
    pub authors: Vec<String>,
    #[korvu(skip_serializing_if = "Vec::is_empty")]
    pub keywords: Vec<String>,
    #[korvu(skip)]
    pub cache: std::cell::Cell<u64>,
    #[korvu(serialize_with = "crate::ser::as_string")]
    pub edition: Edition,
}
)";

// Here the lifetime, the inline bound and the `where` clause bring in generics, which `kConfig`
// lacks. The variants are unit, newtype or struct shaped, because an internal tag leaves no place
// for a tuple.
const char* const kMessage = R"(
#[korvu(tag = "type", rename_all = "snake_case")]
pub enum Message<'a, T: Clone> where T: Send {
    Ping,
    Text { body: &'a str, #[korvu(skip_serializing_if = "is_false")] urgent: bool },
    Data { payload: T, #[korvu(flatten)] headers: Headers },
    Redirect(Target),
    #[korvu(skip_serializing)]
    Internal(u64),
    Batch { items: Vec<T> },
}
)";

// `Started` holds two unnamed fields, which works here because the content has a key of its own
// beside the tag.
const char* const kEvent = R"(
#[korvu(tag = "t", content = "c")]
enum Event<T> {
    Started(u64, String),
    Progress { done: u32, total: u32 },
    #[korvu(serialize_with = "write_finished")]
    Finished(T),
    Cancelled,
}
)";

const char* const kRemote = R"(
#[korvu(remote = "std::time::Duration")]
struct DurationDef {
    #[korvu(getter = "std::time::Duration::as_secs")]
    secs: u64,
    #[korvu(getter = "std::time::Duration::subsec_nanos")]
    nanos: u32,
}
)";

// Each field has the same type and an indexed name, so only the number of fields changes between
// sizes. For 2 fields the body holds `field_0: u32` and `field_1: u32`.
std::string braced_struct(int fields) {
  std::string s = "struct Wide {\n";
  for (int i = 0; i < fields; ++i) {
    s.append("    field_").append(std::to_string(i)).append(": u32,\n");
  }
  return s.append("}\n");
}

// Cycles through the four variant shapes, so every arm generator is measured. `attrs` choose
// the representation; an internal tag cannot hold a tuple variant, so without `tuples` a newtype
// variant stands in its place.
std::string enum_of(const char* attrs, bool tuples, int variants) {
  // Each row is the text before and after the variant's index, so row 3 at index 7 gives `Struct7
  // { a: u32, b: String },`.
  static constexpr const char* kShapes[][2] = {
      {"Unit", ",\n"},
      {"Newtype", "(u32),\n"},
      {"Tuple", "(u32, String),\n"},
      {"Struct", " { a: u32, b: String },\n"},
  };
  std::string s = std::string(attrs) + "enum Many {\n";
  for (int i = 0; i < variants; ++i) {
    // The condition groups as `(i % 4 == 2 && !tuples) ? 1 : i % 4`. Index 6 therefore gives
    // `Tuple6(u32, String)` with tuples and `Newtype6(u32)` without. The index in the name keeps
    // variants distinct even when two newtypes follow each other.
    const auto& shape = kShapes[i % 4 == 2 && !tuples ? 1 : i % 4];
    s.append("    ").append(shape[0]).append(std::to_string(i)).append(shape[1]);
  }
  return s.append("}\n");
}
// No attribute selects the default, external representation. This and the next three wrappers
// share the signature `std::string(int)`, so each can be passed as the `source` of `expand_sized`.
std::string external_enum(int variants) { return enum_of("", true, variants); }
std::string internal_enum(int variants) {
  return enum_of("#[korvu(tag = \"t\")]\n", false, variants);
}
std::string adjacent_enum(int variants) {
  return enum_of("#[korvu(tag = \"t\", content = \"c\")]\n", true, variants);
}
std::string untagged_enum(int variants) { return enum_of("#[korvu(untagged)]\n", true, variants); }

// The temporary stream lives until `expand` returns, and it is built before the timed loop starts.
void BM_Realistic(benchmark::State& state, Derive derive, const char* source) {
  expand(state, derive, lexed(source));
}

// The second argument becomes the suffix of the benchmark's name, as in
// `BM_Realistic/ser_config_struct`, and the rest are passed on after `state`.
BENCHMARK_CAPTURE(BM_Realistic, ser_config_struct, korvu::derive_serialize, kConfig);
BENCHMARK_CAPTURE(BM_Realistic, ser_internally_tagged_enum, korvu::derive_serialize, kMessage);
BENCHMARK_CAPTURE(BM_Realistic, ser_adjacently_tagged_enum, korvu::derive_serialize, kEvent);
BENCHMARK_CAPTURE(BM_Realistic, ser_remote_struct, korvu::derive_serialize, kRemote);
BENCHMARK_CAPTURE(BM_Realistic, de_config_struct, korvu::derive_deserialize, kConfig);
BENCHMARK_CAPTURE(BM_Realistic, de_internally_tagged_enum, korvu::derive_deserialize, kMessage);
BENCHMARK_CAPTURE(BM_Realistic, de_adjacently_tagged_enum, korvu::derive_deserialize, kEvent);
BENCHMARK_CAPTURE(BM_Realistic, de_remote_struct, korvu::derive_deserialize, kRemote);

// A definition of `state.range(0)` fields or variants made by `source`.
void expand_sized(benchmark::State& state, Derive derive, std::string (*source)(int)) {
  const syntax::TokenStream input = lexed(source(static_cast<int>(state.range(0))));
  expand(state, derive, input);
  // Gives the fit its N for this run; `Complexity()` in `sized` relies on it.
  state.SetComplexityN(state.range(0));
  // Counts fields or variants rather than expansions: 1,000 iterations at size 100 report 100,000
  // items. With linear cost the items per second stay roughly level across sizes.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 10 to 10,000 fields or variants, with the complexity fitted.
void sized(benchmark::internal::Benchmark* b) {
  // The multiplier must be set before `Range`, which uses it at once to produce the sizes 10, 100,
  // 1,000 and 10,000. `Complexity()` without an argument lets the library choose the best fitting
  // curve.
  b->RangeMultiplier(10)->Range(10, 10000)->MinTime(1.0)->Complexity();
}

void BM_BracedStruct(benchmark::State& state, Derive derive) {
  expand_sized(state, derive, braced_struct);
}
BENCHMARK_CAPTURE(BM_BracedStruct, ser, korvu::derive_serialize)->Apply(sized);
BENCHMARK_CAPTURE(BM_BracedStruct, de, korvu::derive_deserialize)->Apply(sized);

void BM_Enum(benchmark::State& state, Derive derive, std::string (*source)(int)) {
  expand_sized(state, derive, source);
}
BENCHMARK_CAPTURE(BM_Enum, ser, korvu::derive_serialize, external_enum)->Apply(sized);
// Deserialize in each representation.
BENCHMARK_CAPTURE(BM_Enum, de, korvu::derive_deserialize, external_enum)->Apply(sized);
BENCHMARK_CAPTURE(BM_Enum, de_internally_tagged, korvu::derive_deserialize, internal_enum)
    ->Apply(sized);
BENCHMARK_CAPTURE(BM_Enum, de_adjacently_tagged, korvu::derive_deserialize, adjacent_enum)
    ->Apply(sized);
BENCHMARK_CAPTURE(BM_Enum, de_untagged, korvu::derive_deserialize, untagged_enum)->Apply(sized);

}  // namespace

// Defines `main`, so it must stay outside the unnamed namespace. The benchmarks above register
// themselves during static initialization, before it runs.
BENCHMARK_MAIN();
