//! korvu-gen: random derive inputs through the real compiler.
//!
//! A run generates units of random definitions from a seed (`gen`), writes each as a module
//! (`emit`), compiles many modules per crate with rustc against the runtime stand-in and judges
//! each unit (`judge`): refused with reference messages only where the language (`lang`) refuses
//! it, else compiled without a warning of the generated code (bar the known ones, `known`), and
//! its values serialized with the result the language predicts. A failing unit is cut down
//! (`reduce`) and saved as a fixture (`fixture`).
//!
//! ```text
//! korvu-gen run [--seed S|random] [--count N] [--time SECS] [--batch B] [--jobs J]
//!               [--derives ser|both] [--no-macros] [--reduce] [--save DIR]
//!                                  (both derives by default; ser is the Serialize side alone)
//! korvu-gen ci                     fixed seed, bounded count, fixtures; exit 1 on a new fault
//! korvu-gen fixtures [DIR]         judge the fixtures against their recorded state
//! korvu-gen show SEED [--derives ser|both]   print the unit of one seed
//! korvu-gen seeds DIR [--count N] [--seed S] write definitions as fuzz seeds
//! korvu-gen coverage [--count N]   count the keywords and shapes the generator writes
//! ```

mod emit;
mod fixture;
mod gen;
mod json;
mod judge;
mod known;
mod lang;
mod model;
mod reduce;
mod rng;

use std::collections::BTreeMap;
use std::fs;
use std::path::{Path, PathBuf};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::time::{Duration, Instant, SystemTime};

use gen::{Cfg, Gen};
use judge::{Job, Outcome, Toolchain, Verdict};
use known::Known;
use lang::Derive;
use model::Unit;

struct Opts {
    seed: u64,
    count: usize,
    time: Option<Duration>,
    batch: usize,
    jobs: usize,
    derives: Vec<Derive>,
    macros: bool,
    reduce: bool,
    save: Option<PathBuf>,
    args: Vec<String>,
    count_given: bool,
}

fn parse_seed(s: &str) -> u64 {
    if s == "random" {
        let t = SystemTime::now().duration_since(SystemTime::UNIX_EPOCH).unwrap();
        return rng::derive_seed(t.as_nanos() as u64, std::process::id() as u64);
    }
    match s.strip_prefix("0x") {
        Some(h) => u64::from_str_radix(h, 16).expect("seed"),
        None => s.parse().expect("seed"),
    }
}

fn opts(args: &[String]) -> Opts {
    let mut o = Opts {
        seed: 0x13,
        count: 200,
        time: None,
        batch: 40,
        jobs: 4,
        derives: vec![Derive::Serialize, Derive::Deserialize],
        macros: true,
        reduce: false,
        save: None,
        args: Vec::new(),
        count_given: false,
    };
    let mut it = args.iter();
    while let Some(a) = it.next() {
        let mut val = || it.next().unwrap_or_else(|| panic!("{} needs a value", a)).clone();
        match a.as_str() {
            "--seed" => o.seed = parse_seed(&val()),
            "--count" => {
                o.count = val().parse().unwrap();
                o.count_given = true;
            }
            "--time" => {
                o.time = Some(Duration::from_secs(val().parse().unwrap()));
                o.count = usize::MAX;
            }
            "--batch" => o.batch = val().parse().unwrap(),
            "--jobs" => o.jobs = val().parse().unwrap(),
            "--derives" => {
                o.derives = match val().as_str() {
                    "ser" => vec![Derive::Serialize],
                    "both" => vec![Derive::Serialize, Derive::Deserialize],
                    other => panic!("--derives ser|both, not {}", other),
                }
            }
            "--no-macros" => o.macros = false,
            "--macros" => o.macros = true,
            "--reduce" => o.reduce = true,
            "--save" => o.save = Some(PathBuf::from(val())),
            other => o.args.push(other.to_string()),
        }
    }
    o
}

fn gen_dir() -> PathBuf {
    judge::repo_root().join("tests").join("gen")
}

fn work_dir(tag: &str) -> PathBuf {
    judge::repo_root().join("target").join("gen-work").join(tag)
}

fn make_unit(cfg: &Cfg, seed: u64) -> Unit {
    Gen::new(seed, cfg).unit(seed)
}

#[derive(Default)]
struct Stats {
    units: usize,
    defs: usize,
    refused_defs: usize,
    accepted_defs: usize,
    values: usize,
    round_trips: usize,
    ran_units: usize,
    known: BTreeMap<&'static str, usize>,
    /// One failing unit per known entry, to be cut down into its fixture.
    known_units: BTreeMap<&'static str, (Unit, Outcome)>,
    failures: Vec<(Unit, Outcome)>,
}

fn count_round_trips(text: &str) -> usize {
    text.matches("crate::round_trip(").count() + text.matches("assert_eq!(crate::read_back").count()
}

fn count_values(text: &str) -> usize {
    text.matches("crate::ser(").count() + text.matches("crate::ser_fn(").count()
}

fn run(o: &Opts, tc: &Toolchain, known: &Known, cfg: &Cfg, label: &str) -> Stats {
    let start = Instant::now();
    let next = AtomicUsize::new(0);
    let stats = Mutex::new(Stats::default());
    let batches = if o.count == usize::MAX { usize::MAX } else { o.count.div_ceil(o.batch) };
    std::thread::scope(|s| {
        for w in 0..o.jobs {
            let next = &next;
            let stats = &stats;
            s.spawn(move || loop {
                if o.time.map_or(false, |t| start.elapsed() >= t) {
                    return;
                }
                let b = next.fetch_add(1, Ordering::SeqCst);
                if b >= batches {
                    return;
                }
                let lo = b * o.batch;
                let hi = (lo + o.batch).min(o.count);
                let units: Vec<Unit> = (lo..hi).map(|i| make_unit(cfg, rng::derive_seed(o.seed, i as u64))).collect();
                let jobs: Vec<Job> = units.iter().enumerate().map(|(k, u)| reduce::job_of(u, &format!("u{}", lo + k), &o.derives)).collect();
                let dir = work_dir(label).join(format!("w{}", w));
                let outs = judge::judge(tc, &jobs, &dir, true, known);
                let mut st = stats.lock().unwrap();
                for ((u, j), out) in units.into_iter().zip(&jobs).zip(outs) {
                    st.units += 1;
                    st.defs += u.defs.len();
                    let refused = j.refused.iter().filter(|r| !r.is_empty()).count();
                    st.refused_defs += refused;
                    st.accepted_defs += u.defs.len() - refused;
                    if out.ran {
                        st.ran_units += 1;
                        st.values += count_values(&j.text);
                        st.round_trips += count_round_trips(&j.text);
                    }
                    if out.verdict != Verdict::Ok {
                        match known.fault(&u, &out) {
                            Some(k) => {
                                *st.known.entry(k).or_default() += 1;
                                st.known_units.entry(k).or_insert_with(|| (u.clone(), out.clone()));
                            }
                            None => {
                                eprintln!("FAIL {} seed {:#018x}: {}", j.name, u.seed, out.signature());
                                st.failures.push((u, out));
                            }
                        }
                    }
                }
                if st.units % 400 < o.batch {
                    eprintln!("... {} units in {:.0?}", st.units, start.elapsed());
                }
            });
        }
    });
    let st = stats.into_inner().unwrap();
    println!(
        "{} units ({} definitions: {} accepted, {} refused as the language says) in {:.1?}; {} units ran, {} values serialized as predicted, {} read back equal",
        st.units,
        st.defs,
        st.accepted_defs,
        st.refused_defs,
        start.elapsed(),
        st.ran_units,
        st.values,
        st.round_trips
    );
    for (k, n) in &st.known {
        let what = known::ENTRIES.iter().find(|e| e.name == *k).map_or("", |e| e.what);
        println!("known: {} unit(s) fail by `{}`: {}", n, k, what);
    }
    let mut report = String::new();
    for (u, out) in &st.failures {
        report += &format!("=== seed {:#018x}: {}\n", u.seed, out.signature());
        for d in &out.evidence {
            report += &d.rendered;
            report += "\n";
        }
        if out.diags.len() > out.evidence.len() {
            report += &format!("({} diagnostics in all)\n", out.diags.len());
        }
        report += &reduce::job_of(u, "unit", &o.derives).text;
    }
    let path = work_dir(label).join("report.txt");
    fs::write(&path, report).unwrap();
    if !st.failures.is_empty() {
        println!("failures in {}", path.display());
    }
    st
}

/// Cuts each new kind of failure down, and one unit of each known fault, and saves them as
/// fixtures.
fn reduce_and_save(o: &Opts, tc: &Toolchain, st: &Stats, dir: &Path, label: &str) {
    let mut seen = BTreeMap::new();
    let known: Vec<(String, &(Unit, Outcome))> = st.known_units.iter().map(|(k, v)| (format!("open {}", k), v)).collect();
    let new: Vec<(String, &(Unit, Outcome))> = st.failures.iter().map(|v| ("open new".to_string(), v)).collect();
    for (status, (u, out)) in known.into_iter().chain(new) {
        let sig = out.signature();
        if seen.contains_key(&(status.clone(), sig.clone())) {
            continue;
        }
        seen.insert((status.clone(), sig.clone()), ());
        let run = out.verdict == Verdict::Run;
        let none = Known::none();
        let entry = status.strip_prefix("open ").unwrap_or("").to_string();
        let keep = |c: &Unit| entry == "new" || Known::applies(&entry, c);
        let small = reduce::reduce(tc, u, &o.derives, &sig, run, &none, &keep, &work_dir(label).join("reduce"));
        let name = format!("f{:016x}", u.seed);
        let job = reduce::job_of(&small, &name, &o.derives);
        let path = fixture::write(dir, &name, u.seed, &o.derives, &status, &sig, &job);
        println!("fixture {} for {}", path.display(), sig);
    }
}

fn check_fixtures(tc: &Toolchain, dir: &Path) -> bool {
    let fixtures = fixture::load(dir);
    if fixtures.is_empty() {
        println!("no fixtures in {}", dir.display());
        return true;
    }
    let none = Known::none();
    let mut ok = true;
    // One crate per set of derives.
    let mut groups: BTreeMap<String, Vec<&fixture::Fixture>> = BTreeMap::new();
    for f in &fixtures {
        groups.entry(format!("{:?}", f.derives)).or_default().push(f);
    }
    for (gi, (_, fs)) in groups.iter().enumerate() {
        let jobs: Vec<Job> = fs.iter().map(|f| f.job.clone()).collect();
        let outs = judge::judge(tc, &jobs, &work_dir("fixtures").join(format!("g{}", gi)), true, &none);
        for (f, out) in fs.iter().zip(outs) {
            let fixed = f.status == "fixed";
            let good = if fixed { out.verdict == Verdict::Ok } else { out.signature() == f.found };
            let what = match (fixed, good, out.verdict == Verdict::Ok) {
                (true, true, _) => "ok (fixed)".to_string(),
                (true, false, _) => format!("FAIL: fixed fault is back: {}", out.signature()),
                (false, true, _) => format!("ok (still open: {})", f.status),
                (false, false, true) => "FAIL: passes now: set its status to `fixed`".to_string(),
                (false, false, false) => format!("FAIL: fails differently: {}", out.signature()),
            };
            if !good {
                ok = false;
                for d in &out.evidence {
                    eprintln!("{}", d.rendered);
                }
            }
            println!("fixture {} (seed {}, {}): {}", f.name, f.seed, f.path.display(), what);
        }
    }
    ok
}

fn main() {
    let args: Vec<String> = std::env::args().skip(1).collect();
    let cmd = args.first().cloned().unwrap_or_else(|| "help".into());
    let mut o = opts(&args[1.min(args.len())..]);
    if cmd == "ci" && !o.count_given && o.time.is_none() {
        // What CI affords: about a minute of compiling on a loaded machine.
        o.count = 1500;
    }
    let known = Known::load(&gen_dir().join("known.txt"));
    match cmd.as_str() {
        "run" | "ci" => {
            let label = if cmd == "ci" { "ci".to_string() } else { format!("run-{:x}", o.seed) };
            let tc = Toolchain::build(&work_dir(&label));
            let caps = judge::capabilities(&tc, &o.derives);
            let cfg = Cfg { caps, derives: o.derives.clone(), macros: o.macros };
            println!("seed {:#x}; runtime has {:?}", o.seed, cfg.caps);
            let st = run(&o, &tc, &known, &cfg, &label);
            if o.reduce || o.save.is_some() {
                let dir = o.save.clone().unwrap_or_else(|| work_dir(&label).join("fixtures"));
                reduce_and_save(&o, &tc, &st, &dir, &label);
            }
            let mut ok = st.failures.is_empty();
            if cmd == "ci" {
                ok &= check_fixtures(&tc, &gen_dir().join("fixtures"));
            }
            if !ok {
                println!("{} new failure(s)", st.failures.len());
                for (u, out) in st.failures.iter().take(5) {
                    println!("--- seed {:#018x}: {}", u.seed, out.signature());
                    for d in out.evidence.iter().take(3) {
                        println!("{}", d.rendered);
                    }
                }
                std::process::exit(1);
            }
        }
        "fixtures" => {
            let dir = o.args.first().map(PathBuf::from).unwrap_or_else(|| gen_dir().join("fixtures"));
            let tc = Toolchain::build(&work_dir("fixtures"));
            if !check_fixtures(&tc, &dir) {
                std::process::exit(1);
            }
        }
        "show" => {
            let seed = parse_seed(o.args.first().expect("show SEED"));
            let caps = if o.args.iter().any(|a| a == "--all-caps") {
                ["vec", "slice", "cow_str", "cow_bytes", "tuple1", "tuple3", "unit", "map"].iter().map(|s| s.to_string()).collect()
            } else {
                let tc = Toolchain::build(&work_dir("show"));
                judge::capabilities(&tc, &o.derives)
            };
            let cfg = Cfg { caps, derives: o.derives.clone(), macros: o.macros };
            let u = make_unit(&cfg, seed);
            let job = reduce::job_of(&u, "unit", &o.derives);
            for (i, r) in job.refused.iter().enumerate() {
                for (d, why) in r {
                    println!("// definition {} refused by {}: {}", i, d.name(), why.join("; "));
                }
            }
            print!("{}", job.text);
        }
        "coverage" => {
            // What the generator writes, counted without compiling: every keyword at each level
            // (in a valid form or not), and the shapes.
            let caps = ["vec:de", "slice:de", "cow_str:de", "cow_bytes:de", "map", "unit"].iter().map(|s| s.to_string()).collect();
            let cfg = Cfg { caps, derives: o.derives.clone(), macros: o.macros };
            let mut counts: BTreeMap<String, usize> = BTreeMap::new();
            let mut bump = |k: String| *counts.entry(k).or_default() += 1;
            let items = |attrs: &[model::Attr]| -> Vec<String> {
                attrs
                    .iter()
                    .filter_map(|a| match a {
                        model::Attr::Korvu(i) => Some(i.iter().filter_map(|i| i.key().map(|k| k.to_string())).collect::<Vec<_>>()),
                        _ => None,
                    })
                    .flatten()
                    .collect()
            };
            for i in 0..o.count {
                let u = make_unit(&cfg, rng::derive_seed(o.seed, i as u64));
                for d in &u.defs {
                    for k in items(&d.attrs) {
                        bump(format!("container {}", k));
                    }
                    if !d.holes.is_empty() {
                        bump("shape macro_rules!".into());
                    }
                    for p in &d.generics {
                        bump(format!("generic {}", match p { model::Param::Lifetime(..) => "lifetime", model::Param::Type(_, _, Some(_)) => "type with default", model::Param::Type(..) => "type", model::Param::Const(..) => "const" }));
                    }
                    match &d.body {
                        model::Body::Struct(f) => bump(format!("shape struct {}", match f { model::Fields::Unit => "unit", model::Fields::Named(_) => "named", _ if f.is_newtype() => "newtype", _ => "tuple" })),
                        model::Body::Enum(vs) => {
                            bump("shape enum".into());
                            for v in vs {
                                bump(format!("shape variant {}", match &v.fields { model::Fields::Unit => "unit", model::Fields::Named(_) => "named", f if f.is_newtype() => "newtype", _ => "tuple" }));
                                for k in items(&v.attrs) {
                                    bump(format!("variant {}", k));
                                }
                            }
                        }
                        model::Body::Union(_) => bump("shape union".into()),
                    }
                    for f in d.all_fields() {
                        for k in items(&f.attrs) {
                            bump(format!("field {}", k));
                        }
                    }
                }
            }
            for (k, n) in counts {
                println!("{:>7}  {}", n, k);
            }
        }
        "seeds" => {
            let dir = PathBuf::from(o.args.first().expect("seeds DIR"));
            fs::create_dir_all(&dir).unwrap();
            let caps = ["vec", "slice", "cow_str", "cow_bytes", "tuple1", "tuple3", "unit", "map"].iter().map(|s| s.to_string()).collect();
            let cfg = Cfg { caps, derives: o.derives.clone(), macros: false };
            for i in 0..o.count {
                let seed = rng::derive_seed(o.seed, i as u64);
                let u = make_unit(&cfg, seed);
                let def = u.defs.last().unwrap();
                let text = model::Printer::new(&u, &[]).def(def, "X", "");
                // The derive's input is the item without the derive attribute itself.
                let text: String = text.lines().skip(1).map(|l| format!("{}\n", l)).collect();
                fs::write(dir.join(format!("gen-{:016x}.rs", seed)), text).unwrap();
            }
            println!("{} seeds in {}", o.count, dir.display());
        }
        _ => {
            eprintln!("usage: korvu-gen run|ci|fixtures|show|seeds (see the module doc of tests/gen/src/main.rs)");
            std::process::exit(2);
        }
    }
}
