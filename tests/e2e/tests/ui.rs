//! Compile-fail fixtures: every `tests/ui/<name>.rs` is compiled by the real compiler with the
//! derives as a library crate, and the compiler's messages are compared with `<name>.stderr`
//! beside it. `KORVU_BLESS=1` writes the messages seen into the expected files instead.
//!
//! The derive crate and the runtime stand-in are built by a cargo of their own, into a target
//! directory of their own, so that it never waits on the lock of the build running this test.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

struct Artifacts {
    derive: PathBuf,
    runtime: PathBuf,
    deps: PathBuf,
}

fn repo_root() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR"))
        .join("../..")
        .canonicalize()
        .unwrap()
}

fn build_artifacts(root: &Path) -> Artifacts {
    let target = root.join("target").join("ui-harness");
    let cargo = env::var_os("CARGO").unwrap_or_else(|| OsString::from("cargo"));
    let status = Command::new(&cargo)
        .current_dir(root)
        .args([
            "build",
            "--offline",
            "--quiet",
            "-p",
            "korvu_derive",
            "-p",
            "korvu",
        ])
        .arg("--target-dir")
        .arg(&target)
        .env_remove("CARGO_TARGET_DIR")
        .status()
        .expect("cannot run cargo");
    assert!(
        status.success(),
        "building korvu_derive and korvu for the fixtures failed"
    );
    let out = target.join("debug");
    let derive = out.join(format!(
        "{}korvu_derive{}",
        env::consts::DLL_PREFIX,
        env::consts::DLL_SUFFIX
    ));
    let runtime = out.join("libkorvu.rlib");
    for artifact in [&derive, &runtime] {
        assert!(artifact.is_file(), "cargo built no {}", artifact.display());
    }
    Artifacts {
        derive,
        runtime,
        deps: out.join("deps"),
    }
}

fn compile(fixture: &Path, artifacts: &Artifacts, out_dir: &Path) -> String {
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let mut extern_derive = OsString::from("korvu_derive=");
    extern_derive.push(&artifacts.derive);
    let mut extern_runtime = OsString::from("korvu=");
    extern_runtime.push(&artifacts.runtime);
    let mut deps = OsString::from("dependency=");
    deps.push(&artifacts.deps);
    let output = Command::new(rustc)
        .arg(fixture)
        .args([
            "--crate-type",
            "lib",
            "--edition",
            "2018",
            "--emit",
            "metadata",
        ])
        .args([
            "--color",
            "never",
            "--error-format",
            "human",
            "--diagnostic-width",
            "140",
        ])
        .arg("--out-dir")
        .arg(out_dir)
        .arg("--extern")
        .arg(extern_derive)
        .arg("--extern")
        .arg(extern_runtime)
        .arg("-L")
        .arg(deps)
        .env_remove("RUST_BACKTRACE")
        .env_remove("RUSTC_BOOTSTRAP")
        .output()
        .expect("cannot run rustc");
    String::from_utf8_lossy(&output.stderr).into_owned()
}

fn normalize(stderr: &str, dir: &Path) -> String {
    let dir = dir.to_string_lossy();
    let mut text = stderr.replace(&*dir, "$DIR");
    if !text.is_empty() && !text.ends_with('\n') {
        text.push('\n');
    }
    text
}

/// A line diff from the longest common subsequence: ` ` both, `-` expected only, `+` seen only.
fn diff(expected: &str, actual: &str) -> String {
    let a: Vec<&str> = expected.lines().collect();
    let b: Vec<&str> = actual.lines().collect();
    let mut lcs = vec![vec![0usize; b.len() + 1]; a.len() + 1];
    for i in (0..a.len()).rev() {
        for j in (0..b.len()).rev() {
            lcs[i][j] = if a[i] == b[j] {
                lcs[i + 1][j + 1] + 1
            } else {
                lcs[i + 1][j].max(lcs[i][j + 1])
            };
        }
    }
    let mut out = String::new();
    let (mut i, mut j) = (0, 0);
    while i < a.len() || j < b.len() {
        if i < a.len() && j < b.len() && a[i] == b[j] {
            out += &format!("  {}\n", a[i]);
            i += 1;
            j += 1;
        } else if i < a.len() && (j == b.len() || lcs[i + 1][j] >= lcs[i][j + 1]) {
            out += &format!("- {}\n", a[i]);
            i += 1;
        } else {
            out += &format!("+ {}\n", b[j]);
            j += 1;
        }
    }
    out
}

#[test]
fn diff_marks_lines_on_each_side() {
    assert_eq!(
        diff("a\nb\nc\n", "a\nx\nc\nd\n"),
        "  a\n- b\n+ x\n  c\n+ d\n"
    );
    assert_eq!(diff("", "a\n"), "+ a\n");
    assert_eq!(diff("a\n", ""), "- a\n");
}

#[test]
fn ui() {
    let root = repo_root();
    let dir = root.join("tests").join("ui");
    let bless = env::var_os("KORVU_BLESS").map_or(false, |v| v == "1");
    let artifacts = build_artifacts(&root);
    let out_dir = root.join("target").join("ui-harness").join("fixtures");
    fs::create_dir_all(&out_dir).unwrap();

    let mut fixtures: Vec<PathBuf> = fs::read_dir(&dir)
        .unwrap()
        .map(|e| e.unwrap().path())
        .filter(|p| p.extension().map_or(false, |e| e == "rs"))
        .collect();
    fixtures.sort();
    assert!(!fixtures.is_empty(), "no fixtures in {}", dir.display());

    let mut failures = Vec::new();
    for fixture in &fixtures {
        let name = fixture.file_name().unwrap().to_string_lossy().into_owned();
        let expected_path = fixture.with_extension("stderr");
        let actual = normalize(&compile(fixture, &artifacts, &out_dir), &dir);
        if bless {
            fs::write(&expected_path, &actual).unwrap();
            eprintln!("blessed {}", expected_path.display());
            continue;
        }
        match fs::read_to_string(&expected_path) {
            Ok(expected) if expected == actual => eprintln!("ok   {}", name),
            Ok(expected) => {
                eprintln!(
                    "FAIL {}: the compiler's messages differ from {}",
                    name,
                    expected_path.display()
                );
                eprintln!("--- expected\n+++ seen\n{}", diff(&expected, &actual));
                failures.push(name);
            }
            Err(_) => {
                eprintln!(
                    "FAIL {}: no {}; the compiler said:\n{}",
                    name,
                    expected_path.display(),
                    actual
                );
                failures.push(name);
            }
        }
    }
    assert!(
        failures.is_empty(),
        "{} fixture(s) failed: {} (KORVU_BLESS=1 rewrites the expected files)",
        failures.len(),
        failures.join(", ")
    );
}
