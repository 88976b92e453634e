//! Compiles the C++ core (every .cc under syntax/ and src/) with the system C++ compiler and links
//! it statically into the proc-macro crate, so that `cargo build` needs nothing but a compiler.
//!
//! Most of the time a core file takes to compile goes to the standard headers and to template
//! instances that its neighbours need as well, so the sources are compiled in units: a unit is a
//! file in OUT_DIR that `#include`s a run of sources of one directory, in name order, up to about
//! its directory's unit weight of source (see `SOURCE_DIRS`). The grouping depends on the sources
//! alone, never on the machine, so a unit holds the same files everywhere; CMakeLists.txt groups
//! the core the same way. Compiles run in parallel, one per core, the longest first.
//!
//! The rule this asks of the core: a name local to a file (in an anonymous namespace, `static`,
//! a file-scope `using` or macro) must not be declared again by another file of its directory,
//! which may share its unit. When a unit fails to compile, its files are compiled again one by
//! one; if that works, the build goes on with those objects and warns which unit to look at.
//!
//! An object is kept from an earlier build when the compiler command is unchanged and neither its
//! source nor any header it included (as the compiler's dependency file lists them) is newer than
//! it. When only sources of a unit changed since it was built, its files are compiled one by one
//! from then on, so that editing a file recompiles that file alone.

use std::collections::BTreeMap;
use std::env;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{self, Command};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

// A directory of the core's sources, with the optimisation it is compiled with and how much
// source one of its units holds, by weight (see `weight`). Larger units parse the headers fewer
// times in all; smaller ones spread over more cores.
struct SourceDir {
    path: &'static str,
    opt: &'static str,
    unit_weight: u64,
}

// The syntax layer holds what every token goes through (lexing, the wire formats, the token
// model, templates, printing, parsing): -O1, since -O2 costs a fifth more to compile for a few
// percent of the core's speed, itself a small part of what a derive costs the compiler. The front
// end and the generators hold most of the code, yet run a bounded number of steps per derive,
// each handing its tokens to the syntax layer: -Og compiles them in two thirds of the time for a
// few percent more instructions per expansion, and twice the source in a unit of theirs takes
// about as long as one of the syntax layer. CMakeLists.txt repeats the weights.
const SOURCE_DIRS: &[SourceDir] = &[
    SourceDir {
        path: "syntax",
        opt: "-O1",
        unit_weight: 48 * 1024,
    },
    SourceDir {
        path: "src",
        opt: "-Og",
        unit_weight: 96 * 1024,
    },
];
// An explicit instantiation definition (`template struct X<...>;`) compiles a whole class in one
// line: it weighs as much as a page of ordinary code.
const INSTANTIATION_WEIGHT: u64 = 1536;

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let obj_dir = out_dir.join("obj");
    let unit_dir = out_dir.join("units");
    for dir in [&obj_dir, &unit_dir] {
        fs::create_dir_all(dir)
            .unwrap_or_else(|e| fail(&format!("cannot create {}: {}", dir.display(), e)));
    }

    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=AR");
    let mut sources = Vec::new();
    for dir in SOURCE_DIRS {
        let dir = root.join(dir.path);
        println!("cargo:rerun-if-changed={}", dir.display());
        walk(&dir, &mut sources);
    }
    sources.sort();

    let cxx = env::var("CXX")
        .ok()
        .filter(|s| !s.trim().is_empty())
        .unwrap_or_else(|| "c++".to_string());
    let mut words = cxx.split_whitespace().map(String::from);
    let program = words.next().unwrap();
    let mut args: Vec<String> = words.collect();
    // C++17: its standard headers parse in about half the time of the C++20 ones.
    args.extend(
        ["-std=c++17", "-fPIC", "-pipe", "-MMD", "-MP"]
            .iter()
            .map(|s| s.to_string()),
    );
    args.push(format!("-I{}", root.display()));

    // A different compiler or flags invalidates every object.
    let levels: Vec<String> = SOURCE_DIRS
        .iter()
        .map(|d| format!("{}={}", d.path, d.opt))
        .collect();
    let command_line = format!("{} {} {}", program, args.join(" "), levels.join(" "));
    let stamp = obj_dir.join("command");
    let same_command = fs::read_to_string(&stamp)
        .map(|s| s == command_line)
        .unwrap_or(false);
    if !same_command {
        let _ = fs::remove_dir_all(&obj_dir);
        fs::create_dir_all(&obj_dir)
            .unwrap_or_else(|e| fail(&format!("cannot create {}: {}", obj_dir.display(), e)));
        let _ = fs::write(&stamp, &command_line);
    }

    let mut units = group_into_units(&root, &sources);
    // The longest compiles start first, so that none is left to run alone at the end.
    units.sort_by(|a, b| b.cost().cmp(&a.cost()).then(a.name.cmp(&b.name)));
    let mut objects = Vec::new();
    let mut jobs = Vec::new();
    for unit in &units {
        plan(
            &root,
            &unit_dir,
            &obj_dir,
            same_command,
            unit,
            &mut objects,
            &mut jobs,
        );
    }
    objects.extend(compile_all(&program, &args, &root, &obj_dir, &jobs));

    let lib = out_dir.join("libkorvu_core.a");
    let _ = fs::remove_file(&lib);
    let ar = env::var("AR")
        .ok()
        .filter(|s| !s.trim().is_empty())
        .unwrap_or_else(|| "ar".to_string());
    let mut archive = Command::new(&ar);
    archive.arg("crs").arg(&lib).args(&objects);
    match archive.output() {
        Ok(ref o) if o.status.success() => {}
        Ok(o) => {
            eprintln!(
                "{}{}",
                String::from_utf8_lossy(&o.stdout),
                String::from_utf8_lossy(&o.stderr)
            );
            fail(&format!("`{}` failed to archive the C++ core", ar));
        }
        Err(e) => fail(&format!("cannot run `{}`: {}", ar, e)),
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=korvu_core");
    println!("cargo:rustc-link-lib=dylib=stdc++");
}

// Sources compiled as one translation unit.
struct Unit {
    name: String, // the directory, `__` for `/`, and a counter: `src__ser-2`
    files: Vec<PathBuf>,
    weight: u64,
    dir: &'static SourceDir,
}

impl Unit {
    // How long the unit takes to compile, roughly: a full unit of any directory takes about as
    // long as one of another.
    fn cost(&self) -> u64 {
        self.weight * 1024 / self.dir.unit_weight
    }
}

// One compile: a unit (`files` holds its sources, compiled one by one should it fail as a whole)
// or a single source.
struct Job {
    source: PathBuf,
    object: PathBuf,
    files: Vec<PathBuf>,
    opt: &'static str,
}

fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}

fn walk(dir: &Path, out: &mut Vec<PathBuf>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail(&format!("cannot read {}: {}", dir.display(), e)),
    };
    for entry in entries.flatten() {
        let path = entry.path();
        // An editor's lock or backup file (`.#lib.cc`, a dangling link) is not a source.
        if entry.file_name().to_string_lossy().starts_with('.') {
            continue;
        }
        // Every file counts: a header changing must rebuild the objects that include it.
        println!("cargo:rerun-if-changed={}", path.display());
        if path.is_dir() {
            walk(&path, out);
        } else if path.is_file() && path.extension().map_or(false, |e| e == "cc") {
            out.push(path);
        }
    }
}

// Runs of one directory's sources, in name order; a file that would take a unit past its
// directory's weight starts the next one.
fn group_into_units(root: &Path, sources: &[PathBuf]) -> Vec<Unit> {
    let mut by_dir: BTreeMap<PathBuf, Vec<PathBuf>> = BTreeMap::new();
    for source in sources {
        let dir = source.parent().unwrap_or(root).to_path_buf();
        by_dir.entry(dir).or_default().push(source.clone());
    }
    let mut units: Vec<Unit> = Vec::new();
    for (dir, files) in by_dir {
        let stem = flat_name(root, &dir);
        let source_dir = SOURCE_DIRS
            .iter()
            .find(|d| dir.starts_with(root.join(d.path)))
            .unwrap_or(&SOURCE_DIRS[0]);
        let mut number = 0;
        for file in files {
            let weight = weight(&file);
            match units.last_mut() {
                Some(last) if number > 0 && last.weight + weight <= source_dir.unit_weight => {
                    last.files.push(file);
                    last.weight += weight;
                }
                _ => {
                    number += 1;
                    units.push(Unit {
                        name: format!("{}-{}", stem, number),
                        dir: source_dir,
                        files: vec![file],
                        weight,
                    });
                }
            }
        }
    }
    units
}

// Roughly what a source costs to compile: its size, and its explicit instantiations.
fn weight(source: &Path) -> u64 {
    // Bytes: the compiler takes a source in any encoding.
    let text = fs::read(source)
        .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", source.display(), e)));
    let instantiations = text
        .split(|&b| b == b'\n')
        .filter(|l| l.starts_with(b"template struct ") || l.starts_with(b"template class "))
        .count() as u64;
    text.len() as u64 + instantiations * INSTANTIATION_WEIGHT
}

// `src/ser/structs.cc` as `src__ser__structs.cc`: a name for an object in one flat directory.
fn flat_name(root: &Path, path: &Path) -> String {
    path.strip_prefix(root)
        .unwrap_or(path)
        .to_string_lossy()
        .replace(['/', '\\'], "__")
}

// The object of one source compiled on its own.
fn file_object(root: &Path, obj_dir: &Path, file: &Path) -> PathBuf {
    obj_dir.join(format!("{}.o", flat_name(root, file)))
}

// Decides how a unit is built: its object from an earlier build when that is fresh; file by file
// when only its own sources changed since (or it was built so last time); otherwise as a whole.
// Objects to reuse go to `objects`, compiles to `jobs`.
fn plan(
    root: &Path,
    unit_dir: &Path,
    obj_dir: &Path,
    same_command: bool,
    unit: &Unit,
    objects: &mut Vec<PathBuf>,
    jobs: &mut Vec<Job>,
) {
    let source = write_unit(root, unit_dir, unit);
    let object = obj_dir.join(format!("{}.o", unit.name));
    let stale = if same_command {
        stale_deps(&object, &source)
    } else {
        None
    };
    if stale.as_ref().map_or(false, |deps| deps.is_empty()) {
        objects.push(object);
        return;
    }
    let file_by_file = unit.files.len() > 1
        && same_command
        && match stale {
            Some(deps) => deps.iter().all(|d| unit.files.contains(d)),
            None => unit
                .files
                .iter()
                .any(|f| file_object(root, obj_dir, f).exists()),
        };
    if !file_by_file {
        jobs.push(Job {
            source,
            object,
            files: unit.files.clone(),
            opt: unit.dir.opt,
        });
        return;
    }
    // The unit's object no longer matches its sources; the files' own objects stand for it.
    let _ = fs::remove_file(&object);
    for file in &unit.files {
        let object = file_object(root, obj_dir, file);
        if stale_deps(&object, file).map_or(false, |deps| deps.is_empty()) {
            objects.push(object);
        } else {
            jobs.push(Job {
                source: file.clone(),
                object,
                files: vec![file.clone()],
                opt: unit.dir.opt,
            });
        }
    }
}

// The unit's file, rewritten only when its list changes so that its object stays fresh. A unit of
// one file is that file.
fn write_unit(root: &Path, unit_dir: &Path, unit: &Unit) -> PathBuf {
    if unit.files.len() == 1 {
        return unit.files[0].clone();
    }
    let mut text =
        String::from("// Generated by bridge/build.rs: one translation unit of the core.\n");
    for file in &unit.files {
        let relative = file.strip_prefix(root).unwrap_or(file);
        text.push_str(&format!(
            "#include \"{}\"\n",
            relative.to_string_lossy().replace('\\', "/")
        ));
    }
    let path = unit_dir.join(format!("{}.cc", unit.name));
    if fs::read_to_string(&path).map_or(true, |old| old != text) {
        fs::write(&path, text)
            .unwrap_or_else(|e| fail(&format!("cannot write {}: {}", path.display(), e)));
    }
    path
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

// The files an object was built from (as the dependency file next to it lists them) that are
// newer than it, or gone: empty when the object is fresh, None when there is no object or list,
// or when the object was built from another source than `source` (the unit's name alone does not
// say which sources it holds: a unit of one file is compiled from the file itself).
fn stale_deps(object: &Path, source: &Path) -> Option<Vec<PathBuf>> {
    let built = modified(object)?;
    let mut deps = dep_list(object)?;
    if deps.first().map(|d| d.as_path()) != Some(source) {
        return None;
    }
    deps.retain(|d| modified(d).map_or(true, |t| t > built));
    Some(deps)
}

// The dependency file of an object: `object: source header...`, with `\` line continuations and
// escaped spaces; `-MP` adds a phony target per header, which only repeats the names. None when
// there is none, or it names nothing.
fn dep_list(object: &Path) -> Option<Vec<PathBuf>> {
    let text = fs::read(object.with_extension("d")).ok()?;
    let text = String::from_utf8_lossy(&text).replace("\\\n", " ");
    let (_, first) = text.lines().next()?.split_once(": ")?;
    let mut deps = Vec::new();
    let mut current = String::new();
    let mut chars = first.chars().peekable();
    while let Some(c) = chars.next() {
        match c {
            '\\' if chars.peek() == Some(&' ') => {
                current.push(' ');
                chars.next();
            }
            c if c.is_whitespace() => {
                if !current.is_empty() {
                    deps.push(PathBuf::from(std::mem::take(&mut current)));
                }
            }
            c => current.push(c),
        }
    }
    if !current.is_empty() {
        deps.push(PathBuf::from(current));
    }
    if deps.is_empty() {
        None
    } else {
        Some(deps)
    }
}

// Runs the compiler on one source; the error report when it fails.
fn compile(
    program: &str,
    args: &[String],
    opt: &str,
    source: &Path,
    object: &Path,
) -> Result<(), String> {
    let started = SystemTime::now();
    let output = Command::new(program)
        .args(args)
        .arg(opt)
        .arg("-c")
        .arg(source)
        .arg("-o")
        .arg(object)
        .output();
    let report = match output {
        Ok(ref o) if o.status.success() => {
            // A file saved while the compiler ran may have been read before the change, yet it
            // is older than the object: forgetting the object's list of files has it compiled
            // again next time.
            let edited = dep_list(object).map_or(true, |deps| {
                deps.iter()
                    .any(|d| modified(d).map_or(true, |t| t > started))
            });
            if edited {
                let _ = fs::remove_file(object.with_extension("d"));
            }
            if !o.stderr.is_empty() {
                // Warnings: shown, but they do not fail the build.
                let _ = std::io::stderr().write_all(&o.stderr);
            }
            return Ok(());
        }
        Ok(o) => format!(
            "compiling {} failed:\n{}{}",
            source.display(),
            String::from_utf8_lossy(&o.stdout),
            String::from_utf8_lossy(&o.stderr)
        ),
        Err(e) => format!(
            "cannot run the C++ compiler `{}` (set CXX to choose another): {}",
            program, e
        ),
    };
    // A stale object must not survive a failed compile.
    let _ = fs::remove_file(object);
    Err(report)
}

// A unit that does not compile as a whole is compiled file by file: either its files clash
// (the build goes on, with a warning) or one of them has an error, then reported on its own.
fn compile_job(
    program: &str,
    args: &[String],
    root: &Path,
    obj_dir: &Path,
    job: &Job,
) -> Result<Vec<PathBuf>, Vec<String>> {
    let whole = match compile(program, args, job.opt, &job.source, &job.object) {
        Ok(()) => return Ok(vec![job.object.clone()]),
        Err(report) => report,
    };
    if job.files.len() == 1 {
        return Err(vec![whole]);
    }
    let mut objects = Vec::new();
    let mut failures = Vec::new();
    for file in &job.files {
        let object = file_object(root, obj_dir, file);
        match compile(program, args, job.opt, file, &object) {
            Ok(()) => objects.push(object),
            Err(report) => failures.push(report),
        }
    }
    if !failures.is_empty() {
        // The unit is compiled whole again next time, not file by file for good.
        for object in &objects {
            let _ = fs::remove_file(object);
        }
        // When every file fails, it is most likely one error in a header they share: once is
        // enough.
        if failures.len() == job.files.len() {
            failures.truncate(1);
        }
        return Err(failures);
    }
    let names: Vec<String> = job
        .files
        .iter()
        .map(|f| f.strip_prefix(root).unwrap_or(f).display().to_string())
        .collect();
    println!(
        "cargo:warning={} compile on their own but not together: a name local to one of them is \
         declared again by another (see bridge/build.rs); compiled one by one",
        names.join(", ")
    );
    Ok(objects)
}

// Runs the jobs in parallel; the objects they made, in the order of the jobs.
fn compile_all(
    program: &str,
    args: &[String],
    root: &Path,
    obj_dir: &Path,
    jobs: &[Job],
) -> Vec<PathBuf> {
    let workers = thread::available_parallelism()
        .map(|n| n.get())
        .unwrap_or(4);
    let next = AtomicUsize::new(0);
    let results: Mutex<Vec<Option<Result<Vec<PathBuf>, Vec<String>>>>> =
        Mutex::new((0..jobs.len()).map(|_| None).collect());
    thread::scope(|scope| {
        for _ in 0..workers.min(jobs.len()) {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::SeqCst);
                let job = match jobs.get(i) {
                    Some(job) => job,
                    None => break,
                };
                let result = compile_job(program, args, root, obj_dir, job);
                results.lock().unwrap()[i] = Some(result);
            });
        }
    });
    let mut objects = Vec::new();
    let mut failures = Vec::new();
    for result in results.into_inner().unwrap().into_iter().flatten() {
        match result {
            Ok(o) => objects.extend(o),
            Err(f) => failures.extend(f),
        }
    }
    // A compiler that cannot be started fails every job with one same report.
    failures.sort();
    failures.dedup();
    if !failures.is_empty() {
        for report in &failures {
            eprintln!("{}", report);
        }
        fail("the C++ core failed to compile");
    }
    objects
}
