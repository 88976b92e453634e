//! Fixtures: the cut-down units of failures the runs found, saved with their seed as Rust
//! modules under `tests/gen/fixtures/`, each with a header that tells what the language says of
//! its definitions and what state the fault is in:
//!
//! ```text
//! // seed: 0x...
//! // derives: Serialize
//! // refused: 0 Serialize        (definition 0 is refused by the Serialize derive; may repeat)
//! // status: open <known-entry>  (or `fixed`)
//! // found: <verdict>: <diagnostic signature>
//! mod <name> { ... }
//! ```
//!
//! A `fixed` fixture must be judged ok; an `open` one must still fail with the signature it was
//! found with, so that a fix shows up as a fixture to move to `fixed`.

use std::fs;
use std::path::{Path, PathBuf};

use crate::judge::Job;
use crate::lang::Derive;

pub struct Fixture {
    pub path: PathBuf,
    pub name: String,
    pub seed: String,
    pub derives: Vec<Derive>,
    pub status: String,
    pub found: String,
    pub job: Job,
}

pub fn derive_of(s: &str) -> Option<Derive> {
    match s.trim() {
        "Serialize" => Some(Derive::Serialize),
        "Deserialize" => Some(Derive::Deserialize),
        _ => None,
    }
}

pub fn write(dir: &Path, name: &str, seed: u64, derives: &[Derive], status: &str, found: &str, job: &Job) -> PathBuf {
    fs::create_dir_all(dir).unwrap();
    let mut text = String::new();
    text += &format!("// seed: {:#018x}\n", seed);
    text += &format!("// derives: {}\n", derives.iter().map(|d| d.name()).collect::<Vec<_>>().join(", "));
    for (i, r) in job.refused.iter().enumerate() {
        for (d, why) in r {
            text += &format!("// refused: {} {} ({})\n", i, d.name(), why.join("; "));
        }
    }
    text += &format!("// status: {}\n", status);
    text += &format!("// found: {}\n", found);
    text += &job.text;
    let path = dir.join(format!("{}.rs", name));
    fs::write(&path, text).unwrap();
    path
}

pub fn load(dir: &Path) -> Vec<Fixture> {
    let mut paths: Vec<PathBuf> = fs::read_dir(dir)
        .map(|r| r.map(|e| e.unwrap().path()).filter(|p| p.extension().map_or(false, |e| e == "rs")).collect())
        .unwrap_or_default();
    paths.sort();
    paths
        .into_iter()
        .map(|path| {
            let text = fs::read_to_string(&path).unwrap();
            let name = path.file_stem().unwrap().to_string_lossy().to_string();
            let mut f = Fixture {
                path: path.clone(),
                name: name.clone(),
                seed: String::new(),
                derives: Vec::new(),
                status: String::new(),
                found: String::new(),
                job: Job { name: name.clone(), text: String::new(), refused: Vec::new(), unit: None },
            };
            let mut body = String::new();
            for l in text.lines() {
                if let Some(v) = l.strip_prefix("// seed: ") {
                    f.seed = v.to_string();
                } else if let Some(v) = l.strip_prefix("// derives: ") {
                    f.derives = v.split(',').filter_map(derive_of).collect();
                } else if let Some(v) = l.strip_prefix("// refused: ") {
                    let mut parts = v.splitn(3, ' ');
                    let i: usize = parts.next().unwrap().parse().unwrap();
                    let d = derive_of(parts.next().unwrap()).unwrap();
                    while f.job.refused.len() <= i {
                        f.job.refused.push(Vec::new());
                    }
                    f.job.refused[i].push((d, vec![parts.next().unwrap_or("").to_string()]));
                } else if let Some(v) = l.strip_prefix("// status: ") {
                    f.status = v.to_string();
                } else if let Some(v) = l.strip_prefix("// found: ") {
                    f.found = v.to_string();
                } else {
                    body += l;
                    body.push('\n');
                }
            }
            assert!(body.contains(&format!("mod {} {{", name)), "{}: the module must be named `{}`", path.display(), name);
            f.job.text = body;
            f
        })
        .collect()
}
