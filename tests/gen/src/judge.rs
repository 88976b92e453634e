//! Compiling units with rustc against the runtime stand-in, and judging each one.
//!
//! How one crate of many units gives a verdict per unit:
//! - Every unit is a module of its own, and the crate records the lines each module spans. The
//!   compiler's JSON diagnostics are mapped to units by the line of their primary span (through
//!   macro expansions back to the file when needed); a diagnostic that maps to no unit sends
//!   the batch into halves, down to units compiled alone.
//! - A unit with an error keeps the diagnostics of that pass and leaves the crate; the rest is
//!   compiled again until a pass has no errors. Lints (unused variables, dead code) only run in
//!   full once the crate has no errors, so the warnings of that last pass are the ones that count.
//! - The units left are built into a test binary and run: each unit's test builds a value of
//!   each definition and serializes it, expecting what the language says (success, an error, or
//!   either).
//! - A unit whose definitions the language refuses must get only compile errors with messages of
//!   the attribute reference (code-less errors, the form `compile_error!` takes, or a derive
//!   panic whose message is one of them), and for each refused derive a hand-written impl of the
//!   trait and an inherent function of the same name beside the definition prove that the derive
//!   emitted nothing of its own: it would conflict with them (E0119, E0592).
//! - Where both derives accept a definition and the language says every value survives (no
//!   skipped part, no conversion, names written are names read, no untagged value an earlier
//!   variant would take, ...), the test reads each value back from the stand-in's tree and
//!   compares it with `PartialEq`; elsewhere it still reads back, unchecked, so that the
//!   generated reading code runs.

use std::collections::BTreeSet;
use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

use crate::json::{self, Json};
use crate::known::Known;
use crate::model::Unit;
use crate::lang::{self, Derive};

pub struct Toolchain {
    pub rustc: OsString,
    pub derive: PathBuf,
    pub runtime: PathBuf,
    pub deps: PathBuf,
    pub work: PathBuf,
    pub edition: &'static str,
}

pub fn repo_root() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("../..").canonicalize().unwrap()
}

impl Toolchain {
    /// Builds the derive and the stand-in with a cargo of their own, into a target directory
    /// apart from the workspace's, so that a run never waits on the lock of the build that
    /// started it. It is the one the compile-fail harness (tests/e2e/tests/ui.rs) builds the same
    /// two crates into, so that after the end-to-end tests CI builds them once.
    pub fn build(work: &Path) -> Toolchain {
        let root = repo_root();
        let target = root.join("target").join("ui-harness");
        let cargo = env::var_os("CARGO").unwrap_or_else(|| OsString::from("cargo"));
        let status = Command::new(&cargo)
            .current_dir(&root)
            .args(["build", "--offline", "--quiet", "-p", "korvu_derive", "-p", "korvu"])
            .arg("--target-dir")
            .arg(&target)
            .env_remove("CARGO_TARGET_DIR")
            .status()
            .expect("cannot run cargo");
        assert!(status.success(), "building korvu_derive and korvu failed");
        let out = target.join("debug");
        let derive = out.join(format!("{}korvu_derive{}", env::consts::DLL_PREFIX, env::consts::DLL_SUFFIX));
        let runtime = out.join("libkorvu.rlib");
        fs::create_dir_all(work).unwrap();
        Toolchain {
            rustc: env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc")),
            derive,
            runtime,
            deps: out.join("deps"),
            work: work.to_path_buf(),
            edition: "2021",
        }
    }

    fn command(&self, file: &Path) -> Command {
        let mut c = Command::new(&self.rustc);
        let mut d = OsString::from("korvu_derive=");
        d.push(&self.derive);
        let mut r = OsString::from("korvu=");
        r.push(&self.runtime);
        let mut l = OsString::from("dependency=");
        l.push(&self.deps);
        c.arg(file)
            .args(["--edition", self.edition, "--error-format", "json", "--color", "never"])
            .args(["-C", "codegen-units=1", "-C", "debuginfo=0"])
            .arg("--extern")
            .arg(d)
            .arg("--extern")
            .arg(r)
            .arg("-L")
            .arg(l)
            .env_remove("RUST_BACKTRACE")
            .env_remove("RUSTC_BOOTSTRAP");
        c
    }
}

/// What the runtime stand-in implements, by type: each probe line compiles or does not.
pub fn capabilities(tc: &Toolchain, derives: &[Derive]) -> BTreeSet<String> {
    let probes: &[(&str, &str)] = &[
        ("vec", "Vec<u8>"),
        ("slice", "&'static [u8]"),
        ("cow_str", "::std::borrow::Cow<'static, str>"),
        ("cow_bytes", "::std::borrow::Cow<'static, [u8]>"),
        ("tuple1", "(u8,)"),
        ("tuple3", "(u8, u8, u8)"),
        ("unit", "()"),
        ("map", "::std::collections::BTreeMap<String, u8>"),
    ];
    // One probe line per type and trait: `vec:ser` when `Vec<u8>` is `Serialize`, `vec` when it
    // has every derived trait.
    let mut text = String::from("#![allow(dead_code)]\n");
    let mut lines = Vec::new();
    for (i, (key, ty)) in probes.iter().enumerate() {
        for d in derives {
            let (tag, bound) = match d {
                Derive::Serialize => ("ser", "::korvu::Serialize".to_string()),
                Derive::Deserialize => ("de", "::korvu::Deserialize<'static>".to_string()),
            };
            lines.push((format!("{}:{}", key, tag), *key, text.lines().count() + 1));
            text += &format!("fn p{}_{}() {{ fn f<T: {}>() {{}} f::<{}>(); }}\n", i, tag, bound, ty);
        }
    }
    let dir = tc.work.join("caps");
    fs::create_dir_all(&dir).unwrap();
    let file = dir.join("caps.rs");
    fs::write(&file, &text).unwrap();
    let out = tc
        .command(&file)
        .args(["--crate-type", "lib", "--emit", "metadata", "--out-dir"])
        .arg(&dir)
        .output()
        .expect("cannot run rustc");
    let bad: BTreeSet<usize> = parse_diags(&String::from_utf8_lossy(&out.stderr), &file)
        .into_iter()
        .filter(|d| d.level == "error")
        .filter_map(|d| d.line)
        .collect();
    let mut caps: BTreeSet<String> = lines.iter().filter(|(_, _, l)| !bad.contains(l)).map(|(k, _, _)| k.clone()).collect();
    for (_, key, _) in &lines {
        if lines.iter().filter(|(_, k, _)| k == key).all(|(_, _, l)| !bad.contains(l)) {
            caps.insert(key.to_string());
        }
    }
    caps
}

#[derive(Clone, Debug)]
pub struct Diag {
    pub level: String,
    pub code: Option<String>,
    pub message: String,
    /// The line in the crate file that the diagnostic is about.
    pub line: Option<usize>,
    pub rendered: String,
}

impl Diag {
    /// A short form that stays the same when names in the message change: the code, or the
    /// message with the text between backticks left out.
    pub fn signature(&self) -> String {
        // A lint's message changes with the number of items it names; its name does not.
        if let (Some(c), "warning") = (&self.code, self.level.as_str()) {
            return c.clone();
        }
        let mut out = String::new();
        let mut inside = false;
        for c in self.message.chars() {
            if c == '`' {
                inside = !inside;
                out.push_str(if inside { "`_" } else { "`" });
            } else if !inside {
                out.push(c);
            }
        }
        match &self.code {
            Some(c) => format!("{} {}", c, out),
            None => out,
        }
    }
}

fn line_in(span: &Json, file: &str) -> Option<usize> {
    if span.get("file_name").str().map_or(false, |f| Path::new(f).file_name() == Path::new(file).file_name()) {
        return span.get("line_start").num().map(|n| n as usize);
    }
    let exp = span.get("expansion");
    if exp != &Json::Null {
        return line_in(exp.get("span"), file);
    }
    None
}

pub fn parse_diags(stderr: &str, file: &Path) -> Vec<Diag> {
    let fname = file.to_string_lossy().to_string();
    let mut out = Vec::new();
    for l in stderr.lines() {
        let Some(j) = json::parse(l) else { continue };
        if j.get("$message_type").str() != Some("diagnostic") {
            continue;
        }
        let level = j.get("level").str().unwrap_or("").to_string();
        let message = j.get("message").str().unwrap_or("").to_string();
        if message.starts_with("aborting due to") || level == "failure-note" || message.ends_with("warnings emitted") || message.ends_with("warning emitted") {
            continue;
        }
        let spans = j.get("spans").arr();
        let mut line = spans.iter().filter(|s| s.get("is_primary").is_true()).find_map(|s| line_in(s, &fname));
        if line.is_none() {
            line = spans.iter().find_map(|s| line_in(s, &fname));
        }
        if line.is_none() {
            for c in j.get("children").arr() {
                if let Some(l) = c.get("spans").arr().iter().find_map(|s| line_in(s, &fname)) {
                    line = Some(l);
                    break;
                }
            }
        }
        out.push(Diag {
            code: j.get("code").get("code").str().map(|s| s.to_string()),
            level,
            message,
            line,
            rendered: j.get("rendered").str().unwrap_or("").to_string(),
        });
    }
    out
}

/// One unit to judge: its module text (named by `name`) and which of its definitions the
/// language refuses, for which derive.
#[derive(Clone)]
pub struct Job {
    pub name: String,
    pub text: String,
    pub refused: Vec<Vec<(Derive, Vec<String>)>>,
    /// The unit's model, for the known entries (fixtures have none).
    pub unit: Option<Unit>,
}

impl Job {
    pub fn refused_any(&self) -> bool {
        self.refused.iter().any(|r| !r.is_empty())
    }
}

#[derive(Clone, Debug, PartialEq)]
pub enum Verdict {
    /// As the language says: accepted and clean, or refused with reference messages only.
    Ok,
    /// The language accepts it; the derive refused it with reference messages.
    UnexpectedRefusal,
    /// The language refuses it; the derive produced code.
    UnexpectedAcceptance,
    /// A refusal with a message that is not one of the reference's.
    UnknownMessage,
    /// The derive panicked.
    Panic,
    /// An error in compiling what the derive accepted.
    CompileError,
    /// A warning caused by the generated code.
    Warning,
    /// Serializing a value failed, succeeded against expectation, or crashed.
    Run,
}

impl Verdict {
    pub fn name(&self) -> &'static str {
        match self {
            Verdict::Ok => "ok",
            Verdict::UnexpectedRefusal => "unexpected-refusal",
            Verdict::UnexpectedAcceptance => "unexpected-acceptance",
            Verdict::UnknownMessage => "unknown-message",
            Verdict::Panic => "panic",
            Verdict::CompileError => "compile-error",
            Verdict::Warning => "warning",
            Verdict::Run => "run",
        }
    }
}

#[derive(Clone, Debug)]
pub struct Outcome {
    pub verdict: Verdict,
    /// The diagnostics (or the test output) that decided a failing verdict.
    pub evidence: Vec<Diag>,
    /// Every diagnostic of the unit.
    pub diags: Vec<Diag>,
    /// Values whose serialization was checked (0 when the unit did not run).
    pub ran: bool,
}

impl Outcome {
    /// What stays the same while a failing unit is cut down.
    pub fn signature(&self) -> String {
        match self.evidence.first() {
            Some(d) => format!("{}: {}", self.verdict.name(), d.signature()),
            None => self.verdict.name().to_string(),
        }
    }
}

pub const PRELUDE: &str = r#"// Built by korvu-gen: every `mod` below is one unit of random definitions.
#[allow(dead_code)]
pub enum Expect { Ok, Err, Any }
#[allow(dead_code)]
pub fn ser<T: ?Sized + ::korvu::Serialize>(v: &T, e: Expect) {
    check(::korvu::test::calls(v).map(|_| ()), e)
}
#[allow(dead_code)]
pub fn ser_fn<F>(f: F, e: Expect)
where
    F: FnOnce(&mut ::korvu::test::Recorder) -> ::std::result::Result<(), ::korvu::test::Error>,
{
    let mut recorder = ::korvu::test::Recorder::default();
    check(f(&mut recorder), e)
}
/// Serializes `v` into the format's tree and reads a `T` back from it, every string made
/// borrowed from data that lives as long as the test (so borrowing fields read too).
#[allow(dead_code)]
pub fn read_back<T, V>(v: &V) -> ::std::result::Result<T, ::korvu::test::Error>
where
    T: ::korvu::Deserialize<'static>,
    V: ?Sized + ::korvu::Serialize,
{
    let tree = ::korvu::test::to_value(v)?;
    let tree: &'static ::korvu::private::de::Content<'static> = ::std::boxed::Box::leak(::std::boxed::Box::new(borrowed(tree)));
    ::korvu::test::from_value(tree)
}
#[allow(dead_code)]
fn borrowed(c: ::korvu::private::de::Content<'static>) -> ::korvu::private::de::Content<'static> {
    use ::korvu::private::de::Content as C;
    match c {
        C::String(s) => C::Str(::std::boxed::Box::leak(s.into_boxed_str())),
        C::ByteBuf(b) => C::Bytes(::std::boxed::Box::leak(b.into_boxed_slice())),
        C::Some(b) => C::Some(::std::boxed::Box::new(borrowed(*b))),
        C::Newtype(b) => C::Newtype(::std::boxed::Box::new(borrowed(*b))),
        C::Seq(v) => C::Seq(v.into_iter().map(borrowed).collect()),
        C::Map(v) => C::Map(v.into_iter().map(|(k, v)| (borrowed(k), borrowed(v))).collect()),
        other => other,
    }
}
/// Serializes, reads back, and compares.
#[allow(dead_code)]
pub fn round_trip<T>(v: &T)
where
    T: ::korvu::Serialize + ::korvu::Deserialize<'static> + PartialEq + ::std::fmt::Debug,
{
    match read_back::<T, T>(v) {
        Ok(back) => assert_eq!(&back, v, "read back differs"),
        Err(e) => panic!("reading back failed: {}", e),
    }
}
#[allow(dead_code)]
fn check(r: ::std::result::Result<(), ::korvu::test::Error>, e: Expect) {
    match (e, r) {
        (Expect::Ok, Err(err)) => panic!("serializing failed: {}", err),
        (Expect::Err, Ok(())) => panic!("serializing succeeded where it must fail"),
        _ => {}
    }
}
"#;

struct Crate {
    text: String,
    /// Per job, its first and last line.
    ranges: Vec<(usize, usize)>,
}

fn assemble(jobs: &[&Job]) -> Crate {
    let mut text = String::from(PRELUDE);
    let mut ranges = Vec::new();
    for j in jobs {
        let start = text.lines().count() + 1;
        text += &j.text;
        if !text.ends_with('\n') {
            text.push('\n');
        }
        ranges.push((start, text.lines().count()));
    }
    Crate { text, ranges }
}

fn owner(ranges: &[(usize, usize)], line: Option<usize>) -> Option<usize> {
    let l = line?;
    ranges.iter().position(|(a, b)| *a <= l && l <= *b)
}


/// The verdict of one unit from its diagnostics (test results come later).
fn verdict_of(job: &Job, diags: &[Diag], clean_pass: bool, known: &Known) -> (Verdict, Vec<Diag>) {
    let errors: Vec<&Diag> = diags.iter().filter(|d| d.level == "error").collect();
    let refused = job.refused_any();
    // A derive may refuse by panicking with a message of the reference (the compiler shows it
    // as the panic's help); any other panic is a fault.
    let panic_message = |d: &Diag| d.rendered.lines().find_map(|l| l.trim().strip_prefix("= help: message: ").map(|m| m.to_string()));
    let panics: Vec<Diag> = errors
        .iter()
        .filter(|d| d.message.contains("panicked") && !(refused && panic_message(d).map_or(false, |m| lang::is_reference_message(&m))))
        .map(|d| (*d).clone())
        .collect();
    if !panics.is_empty() {
        return (Verdict::Panic, panics);
    }
    let errors: Vec<&Diag> = errors.into_iter().filter(|d| !d.message.contains("panicked")).collect();
    let refusal_panic = diags.iter().any(|d| d.message.contains("panicked"));
    let is_refusal = |d: &&&Diag| d.code.is_none() && lang::is_reference_message(&d.message);
    let refusal: Vec<Diag> = errors.iter().filter(is_refusal).map(|d| (*d).clone()).collect();
    let unknown: Vec<Diag> = errors.iter().filter(|d| d.code.is_none() && !lang::is_reference_message(&d.message)).map(|d| (*d).clone()).collect();
    let coded: Vec<Diag> = errors.iter().filter(|d| d.code.is_some()).map(|d| (*d).clone()).collect();
    if refused {
        if !unknown.is_empty() {
            return (Verdict::UnknownMessage, unknown);
        }
        if (refusal.is_empty() && !refusal_panic) || coded.iter().any(|d| matches!(d.code.as_deref(), Some("E0119") | Some("E0592"))) {
            let ev = if coded.is_empty() { vec![] } else { coded };
            return (Verdict::UnexpectedAcceptance, ev);
        }
        if !coded.is_empty() {
            return (Verdict::CompileError, coded);
        }
        return (Verdict::Ok, vec![]);
    }
    if !errors.is_empty() {
        if !coded.is_empty() {
            return (Verdict::CompileError, coded);
        }
        if !unknown.is_empty() {
            return (Verdict::UnknownMessage, unknown);
        }
        return (Verdict::UnexpectedRefusal, refusal);
    }
    if clean_pass {
        let warnings: Vec<Diag> = diags.iter().filter(|d| d.level == "warning" && !known.warning(job.unit.as_ref(), d)).cloned().collect();
        if !warnings.is_empty() {
            return (Verdict::Warning, warnings);
        }
    }
    (Verdict::Ok, vec![])
}

/// Judges every job; `dir` is this batch's own folder.
pub fn judge(tc: &Toolchain, jobs: &[Job], dir: &Path, run: bool, known: &Known) -> Vec<Outcome> {
    fs::create_dir_all(dir).unwrap();
    let mut outcomes: Vec<Option<Outcome>> = vec![None; jobs.len()];
    let mut active: Vec<usize> = (0..jobs.len()).collect();
    let file = dir.join("batch.rs");
    let mut last_diags: Vec<Vec<Diag>> = vec![Vec::new(); jobs.len()];
    // Check passes until no error is left.
    loop {
        if active.is_empty() {
            break;
        }
        let refs: Vec<&Job> = active.iter().map(|&i| &jobs[i]).collect();
        let krate = assemble(&refs);
        fs::write(&file, &krate.text).unwrap();
        let out = tc
            .command(&file)
            .args(["--test", "--emit", "metadata", "--out-dir"])
            .arg(dir)
            .output()
            .expect("cannot run rustc");
        let diags = parse_diags(&String::from_utf8_lossy(&out.stderr), &file);
        let mut per: Vec<Vec<Diag>> = vec![Vec::new(); active.len()];
        let mut stray = Vec::new();
        for d in diags {
            match owner(&krate.ranges, d.line) {
                Some(k) => per[k].push(d),
                None => stray.push(d),
            }
        }
        if stray.iter().any(|d| d.level == "error") || (!out.status.success() && per.iter().all(|p| p.iter().all(|d| d.level != "error"))) {
            // An error that belongs to no unit: judge the halves apart.
            if active.len() == 1 {
                let i = active[0];
                let mut all = per.remove(0);
                all.extend(stray);
                let ev: Vec<Diag> = all.iter().filter(|d| d.level == "error").cloned().collect();
                outcomes[i] = Some(Outcome { verdict: Verdict::CompileError, evidence: ev, diags: all, ran: false });
                active.clear();
                break;
            }
            let mid = active.len() / 2;
            let (a, b) = active.split_at(mid);
            for (half, tag) in [(a, "a"), (b, "b")] {
                let sub: Vec<Job> = half.iter().map(|&i| jobs[i].clone()).collect();
                let res = judge(tc, &sub, &dir.join(tag), run, known);
                for (k, o) in half.iter().zip(res) {
                    outcomes[*k] = Some(o);
                }
            }
            active.clear();
            break;
        }
        let mut next = Vec::new();
        let mut any_error = false;
        for (k, &i) in active.iter().enumerate() {
            let has_error = per[k].iter().any(|d| d.level == "error");
            any_error |= has_error;
            if has_error {
                let (v, ev) = verdict_of(&jobs[i], &per[k], false, known);
                outcomes[i] = Some(Outcome { verdict: v, evidence: ev, diags: per[k].clone(), ran: false });
            } else {
                last_diags[i] = per[k].clone();
                next.push(i);
            }
        }
        active = next;
        if !any_error {
            break;
        }
    }
    // The clean pass: warnings count; then the tests run.
    for &i in &active {
        let (v, ev) = verdict_of(&jobs[i], &last_diags[i], true, known);
        outcomes[i] = Some(Outcome { verdict: v, evidence: ev, diags: last_diags[i].clone(), ran: false });
    }
    if run && !active.is_empty() {
        build_and_run(tc, jobs, &active, dir, &mut outcomes);
    }
    outcomes.into_iter().map(|o| o.unwrap()).collect()
}

/// Builds the test binary of the units in `active` and runs it. An error of the build itself
/// (one found only when the code is instantiated, which has no unit's line) is found by
/// building the halves apart.
fn build_and_run(tc: &Toolchain, jobs: &[Job], active: &[usize], dir: &Path, outcomes: &mut [Option<Outcome>]) {
    let refs: Vec<&Job> = active.iter().map(|&i| &jobs[i]).collect();
    let krate = assemble(&refs);
    fs::create_dir_all(dir).unwrap();
    let file = dir.join("batch.rs");
    fs::write(&file, &krate.text).unwrap();
    let bin = dir.join("batch-test");
    let out = tc.command(&file).args(["--test", "-o"]).arg(&bin).output().expect("cannot run rustc");
    if !out.status.success() {
        let diags = parse_diags(&String::from_utf8_lossy(&out.stderr), &file);
        if active.len() > 1 {
            let mid = active.len() / 2;
            build_and_run(tc, jobs, &active[..mid], &dir.join("a"), outcomes);
            build_and_run(tc, jobs, &active[mid..], &dir.join("b"), outcomes);
            return;
        }
        let o = outcomes[active[0]].as_mut().unwrap();
        if o.verdict == Verdict::Ok {
            o.verdict = Verdict::CompileError;
            o.evidence = diags.iter().filter(|d| d.level == "error").cloned().collect();
        }
        return;
    }
    run_tests(&bin, &active.iter().map(|&i| jobs[i].name.clone()).collect::<Vec<_>>(), &mut |name, failure| {
        let k = active.iter().position(|&i| jobs[i].name == name).unwrap();
        let o = outcomes[active[k]].as_mut().unwrap();
        o.ran = true;
        if let Some(text) = failure {
            if o.verdict == Verdict::Ok {
                o.verdict = Verdict::Run;
                o.evidence = vec![Diag { level: "test".into(), code: None, message: first_panic_line(&text), line: None, rendered: text }];
            }
        }
    });
}

fn first_panic_line(text: &str) -> String {
    let mut lines = text.lines();
    while let Some(l) = lines.next() {
        if l.contains("panicked at") {
            return lines.next().unwrap_or(l).trim().to_string();
        }
    }
    text.lines().last().unwrap_or("").to_string()
}

/// Runs the unit tests of `bin`; calls `report` with each unit and its failure text. A crash
/// of the whole binary runs the units that gave no result one by one.
fn run_tests(bin: &Path, names: &[String], report: &mut dyn FnMut(&str, Option<String>)) {
    let out = Command::new(bin).args(["--test-threads", "1"]).env("RUST_BACKTRACE", "0").output().expect("cannot run the test binary");
    let stdout = String::from_utf8_lossy(&out.stdout).to_string();
    let mut seen = BTreeSet::new();
    for l in stdout.lines() {
        if let Some(rest) = l.strip_prefix("test ") {
            if let Some((name, res)) = rest.split_once(" ... ") {
                let unit = name.trim_end_matches("::values").to_string();
                if res.starts_with("ok") {
                    seen.insert(unit.clone());
                    report(&unit, None);
                } else if res.starts_with("FAILED") {
                    seen.insert(unit.clone());
                    let marker = format!("---- {} stdout ----", name);
                    let text = stdout
                        .split(&marker)
                        .nth(1)
                        .map(|t| t.trim_start().split("\n\n").next().unwrap_or(t).to_string())
                        .unwrap_or_default();
                    report(&unit, Some(text));
                }
            }
        }
    }
    for n in names {
        if seen.contains(n) {
            continue;
        }
        let out = Command::new(bin).args([&format!("{}::values", n), "--exact", "--test-threads", "1"]).output().expect("cannot run the test binary");
        if out.status.success() {
            report(n, None);
        } else {
            let mut text = String::from_utf8_lossy(&out.stdout).to_string();
            text += &String::from_utf8_lossy(&out.stderr);
            text += &format!("\n(exit: {})", out.status);
            report(n, Some(text));
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    fn diag(level: &str, code: Option<&str>, message: &str, rendered: &str) -> Diag {
        Diag { level: level.into(), code: code.map(|c| c.into()), message: message.into(), line: Some(1), rendered: rendered.into() }
    }

    fn job(refused: bool) -> Job {
        let r = if refused { vec![vec![(Derive::Serialize, vec!["x".to_string()])]] } else { vec![vec![]] };
        Job { name: "u".into(), text: String::new(), refused: r, unit: None }
    }

    #[test]
    fn verdicts_follow_what_the_language_says() {
        let refusal = diag("error", None, "duplicate korvu attribute `rename`", "");
        let stranger = diag("error", None, "something else entirely", "");
        let conflict = diag("error", Some("E0119"), "conflicting implementations of trait `Serialize`", "");
        let type_error = diag("error", Some("E0308"), "mismatched types", "");
        let panic_ref = diag("error", None, "proc-macro derive panicked", "error: proc-macro derive panicked\n  = help: message: Korvu does not support const generics yet\n");
        let panic_other = diag("error", None, "proc-macro derive panicked", "  = help: message: index out of range\n");
        let lint = diag("warning", Some("dead_code"), "field `a` is never read", "");
        let cases: &[(bool, Vec<Diag>, bool, Verdict)] = &[
            (true, vec![refusal.clone()], false, Verdict::Ok),
            (true, vec![refusal.clone(), lint.clone()], true, Verdict::Ok),
            (true, vec![stranger.clone()], false, Verdict::UnknownMessage),
            (true, vec![], true, Verdict::UnexpectedAcceptance),
            (true, vec![refusal.clone(), conflict], false, Verdict::UnexpectedAcceptance),
            (true, vec![refusal.clone(), type_error.clone()], false, Verdict::CompileError),
            (true, vec![panic_ref.clone()], false, Verdict::Ok),
            (false, vec![panic_ref], false, Verdict::Panic),
            (true, vec![panic_other], false, Verdict::Panic),
            (false, vec![refusal], false, Verdict::UnexpectedRefusal),
            (false, vec![type_error], false, Verdict::CompileError),
            (false, vec![lint.clone()], true, Verdict::Warning),
            // Warnings count only in the pass that has no errors anywhere.
            (false, vec![lint], false, Verdict::Ok),
        ];
        for (i, (refused, diags, clean, want)) in cases.iter().enumerate() {
            let (got, _) = verdict_of(&job(*refused), diags, *clean, &Known::none());
            assert_eq!(&got, want, "case {}", i);
        }
    }

    #[test]
    fn signatures_leave_out_names() {
        let a = diag("error", Some("E0277"), "the trait bound `T: Serialize` is not satisfied", "");
        let b = diag("error", Some("E0277"), "the trait bound `U: Clone` is not satisfied", "");
        assert_eq!(a.signature(), b.signature());
        assert_eq!(diag("warning", Some("dead_code"), "fields `a` and `b` are never read", "").signature(), "dead_code");
    }
}
