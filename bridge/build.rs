//! Compiles the C++ core (every .cc under syntax/ and src/) with the system C++ compiler and links
//! it statically into the proc-macro crate, so that `cargo build` needs nothing but a compiler.
//!
//! Objects are compiled in parallel, one job per core. An object is kept from an earlier build
//! when the compiler command is unchanged and neither its source nor any header it included (as
//! the compiler's dependency file lists them) is newer than it.

use std::env;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{self, Command};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::{Arc, Mutex};
use std::thread;
use std::time::SystemTime;

const SOURCE_DIRS: &[&str] = &["syntax", "src"];

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let obj_dir = out_dir.join("obj");
    fs::create_dir_all(&obj_dir)
        .unwrap_or_else(|e| fail(&format!("cannot create {}: {}", obj_dir.display(), e)));

    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=AR");
    let mut sources = Vec::new();
    for dir in SOURCE_DIRS {
        let dir = root.join(dir);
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
    args.extend(
        ["-std=c++20", "-O2", "-fPIC", "-MMD", "-MP"]
            .iter()
            .map(|s| s.to_string()),
    );
    args.push(format!("-I{}", root.display()));

    // A different compiler or flags invalidates every object.
    let command_line = format!("{} {}", program, args.join(" "));
    let stamp = obj_dir.join("command");
    let same_command = fs::read_to_string(&stamp)
        .map(|s| s == command_line)
        .unwrap_or(false);
    if !same_command {
        let _ = fs::write(&stamp, &command_line);
    }

    let jobs: Vec<Job> = sources
        .iter()
        .map(|source| {
            let name = source
                .strip_prefix(&root)
                .unwrap_or(source)
                .to_string_lossy()
                .replace(['/', '\\'], "__");
            let object = obj_dir.join(format!("{}.o", name));
            let fresh = same_command && is_fresh(&object, &object.with_extension("d"));
            Job {
                source: source.clone(),
                object,
                fresh,
            }
        })
        .collect();

    compile_all(&program, &args, &jobs);

    let lib = out_dir.join("libkorvu_core.a");
    let _ = fs::remove_file(&lib);
    let ar = env::var("AR")
        .ok()
        .filter(|s| !s.trim().is_empty())
        .unwrap_or_else(|| "ar".to_string());
    let mut archive = Command::new(&ar);
    archive.arg("crs").arg(&lib);
    for job in &jobs {
        archive.arg(&job.object);
    }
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

struct Job {
    source: PathBuf,
    object: PathBuf,
    fresh: bool,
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
        // Every file counts: a header changing must rebuild the objects that include it.
        println!("cargo:rerun-if-changed={}", path.display());
        if path.is_dir() {
            walk(&path, out);
        } else if path.extension().map_or(false, |e| e == "cc") {
            out.push(path);
        }
    }
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

// The dependency file is `object: source header...`, with `\` line continuations and escaped
// spaces; `-MP` adds a phony target per header, which only repeats the names.
fn is_fresh(object: &Path, depfile: &Path) -> bool {
    let built = match modified(object) {
        Some(t) => t,
        None => return false,
    };
    let text = match fs::read_to_string(depfile) {
        Ok(t) => t,
        Err(_) => return false,
    };
    let text = text.replace("\\\n", " ");
    let first = match text.lines().next().and_then(|l| l.split_once(": ")) {
        Some((_, deps)) => deps.to_string(),
        None => return false,
    };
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
                    deps.push(std::mem::take(&mut current));
                }
            }
            c => current.push(c),
        }
    }
    if !current.is_empty() {
        deps.push(current);
    }
    !deps.is_empty()
        && deps
            .iter()
            .all(|d| modified(Path::new(d)).map_or(false, |t| t <= built))
}

fn compile_all(program: &str, args: &[String], jobs: &[Job]) {
    let workers = thread::available_parallelism()
        .map(|n| n.get())
        .unwrap_or(4);
    let next = Arc::new(AtomicUsize::new(0));
    let failures: Arc<Mutex<Vec<String>>> = Arc::new(Mutex::new(Vec::new()));
    thread::scope(|scope| {
        for _ in 0..workers.min(jobs.len()) {
            let next = Arc::clone(&next);
            let failures = Arc::clone(&failures);
            scope.spawn(move || loop {
                let i = next.fetch_add(1, Ordering::SeqCst);
                let job = match jobs.get(i) {
                    Some(job) => job,
                    None => break,
                };
                if job.fresh {
                    continue;
                }
                let output = Command::new(program)
                    .args(args)
                    .arg("-c")
                    .arg(&job.source)
                    .arg("-o")
                    .arg(&job.object)
                    .output();
                let report = match output {
                    Ok(ref o) if o.status.success() => {
                        if !o.stderr.is_empty() {
                            // Warnings: shown, but they do not fail the build.
                            let _ = std::io::stderr().write_all(&o.stderr);
                        }
                        continue;
                    }
                    Ok(o) => format!(
                        "compiling {} failed:\n{}{}",
                        job.source.display(),
                        String::from_utf8_lossy(&o.stdout),
                        String::from_utf8_lossy(&o.stderr)
                    ),
                    Err(e) => format!(
                        "cannot run the C++ compiler `{}` (set CXX to choose another): {}",
                        program, e
                    ),
                };
                // A stale object must not survive a failed compile.
                let _ = fs::remove_file(&job.object);
                failures.lock().unwrap().push(report);
            });
        }
    });
    let mut failures = failures.lock().unwrap();
    // A compiler that cannot be started fails every job with one same report.
    failures.sort();
    failures.dedup();
    if !failures.is_empty() {
        for report in failures.iter() {
            eprintln!("{}", report);
        }
        fail("the C++ core failed to compile");
    }
}
