//! Faults and warnings of the derive that are known and not fixed yet, by name. Which are in
//! force is read from `tests/gen/known.txt` (one name a line), so that a fix on another branch
//! only has to remove its line. A known entry says which definitions it is about and which
//! diagnostics it explains; a failing unit is known when an entry in force explains it.

use std::collections::BTreeSet;
use std::fs;
use std::path::Path;

use crate::judge::{Diag, Outcome, Verdict};
use crate::lang::{self, Derive, Tag};
use crate::model::*;

pub struct Entry {
    pub name: &'static str,
    pub what: &'static str,
    /// Whether the entry is about this unit at all.
    applies: fn(&Unit) -> bool,
    /// Whether it explains this diagnostic of a failing unit (for a warning entry: this warning).
    explains: fn(&Verdict, &Diag) -> bool,
    pub warning: bool,
}

fn any_def(u: &Unit, f: &dyn Fn(&Unit, &Def, &lang::Reading) -> bool) -> bool {
    u.defs.iter().any(|d| f(u, d, &lang::read(u, d, Derive::Serialize)))
}

pub const ENTRIES: &[Entry] = &[
    Entry {
        name: "remote-tuple-dead-code",
        what: "remote derive of a tuple struct or of an enum with tuple/newtype variants: the local definition's unnamed fields are never read (dead_code)",
        applies: |u| {
            any_def(u, &|_, d, r| {
                r.cont.remote.is_some()
                    && match &d.body {
                        Body::Struct(Fields::Tuple(_)) => true,
                        Body::Enum(vs) => vs.iter().any(|v| matches!(v.fields, Fields::Tuple(_))),
                        _ => false,
                    }
            })
        },
        explains: |_, d| d.code.as_deref() == Some("dead_code"),
        warning: true,
    },
    Entry {
        name: "enum-flatten-unused-variable",
        what: "externally tagged struct variant with a flattened field and a field skipped when serializing: `__EnumFlatten` binds the skipped field unused (unused_variables)",
        applies: |u| {
            any_def(u, &|_, d, r| {
                r.cont.tag == Tag::External
                    && r.fields.iter().any(|fs| fs.iter().any(|f| f.flatten) && fs.iter().any(|f| f.skip_ser))
                    && d.is_enum()
            })
        },
        explains: |_, d| d.code.as_deref() == Some("unused_variables"),
        warning: true,
    },
    Entry {
        name: "helper-non-snake-case",
        what: "`__AdjacentlyTagged` and `__EnumFlatten` rebind the user's field names as variables: a field that is not snake_case warns (non_snake_case) though the user allowed it on the item",
        applies: |u| any_def(u, &|_, d, _| d.is_enum() && d.attrs.contains(&Attr::Other("allow(non_snake_case)".into()))),
        explains: |_, d| d.code.as_deref() == Some("non_snake_case"),
        warning: true,
    },
    Entry {
        name: "self-in-helper-types",
        what: "`Self` in a field type copied into `__SerializeWith`, `__AdjacentlyTagged` or `__EnumFlatten` means the helper there (E0308 and kin)",
        applies: |u| u.defs.iter().any(|d| d.all_fields().iter().any(|f| f.ty.mentions_self())),
        explains: |v, d| *v == Verdict::CompileError && d.code.is_some(),
        warning: false,
    },
    Entry {
        name: "transparent-remote-getter",
        what: "transparent remote derive reads its one field in place though it has a getter: the remote type's field is private (E0616)",
        applies: |u| {
            any_def(u, &|_, _, r| r.cont.transparent && r.cont.remote.is_some() && r.fields[0].iter().any(|f| f.getter.is_some()))
        },
        explains: |v, d| *v == Verdict::CompileError && matches!(d.code.as_deref(), Some("E0616") | Some("E0451")),
        warning: false,
    },
    Entry {
        name: "crate-path-unused-import",
        what: "with `crate = \"...\"` the wrapper imports the runtime with `use ... as _korvu;`, which a body that names nothing of it (an enum without variants) leaves unused: `unused_imports`, reported when the definition comes from macro_rules!",
        applies: |u| any_def(u, &|_, d, r| r.cont.crate_path.is_some() && matches!(&d.body, Body::Enum(vs) if vs.is_empty())),
        explains: |_, d| d.code.as_deref() == Some("unused_imports"),
        warning: true,
    },
    Entry {
        name: "newtype-skipped-field-bound",
        what: "a newtype struct always writes its one field, also when it is `skip_serializing`, but bound inference leaves such a field out: `struct S<T>(#[korvu(skip_serializing)] T)` lacks `T: Serialize` (E0277)",
        applies: |u| {
            any_def(u, &|_, d, r| {
                matches!(&d.body, Body::Struct(fs) if fs.is_newtype()) && r.fields[0][0].skip_ser && r.fields[0][0].ser_with.is_none() && !d.type_params().is_empty()
            })
        },
        explains: |v, d| *v == Verdict::CompileError && d.code.as_deref() == Some("E0277"),
        warning: false,
    },
    Entry {
        name: "de-newtype-skipped-field",
        what: "Deserialize of a newtype struct reads its one field even when it is `skip_deserializing`, while bound inference and the borrowed lifetimes leave such a field out (E0277, or `'de` must outlive a borrowed lifetime)",
        applies: |u| {
            u.defs.iter().any(|d| {
                let r = lang::read(u, d, Derive::Deserialize);
                matches!(&d.body, Body::Struct(fs) if fs.is_newtype()) && r.fields[0][0].skip_de
            })
        },
        explains: |v, d| {
            (*v == Verdict::CompileError && d.code.as_deref() == Some("E0277")) || (*v == Verdict::UnknownMessage && d.message == "lifetime may not live long enough")
        },
        warning: false,
    },
    Entry {
        name: "de-remote-generics",
        what: "Deserialize of a generic remote definition: the remote type is written without the generic arguments that the Serialize side appends (E0107 `missing generics`; with `remote = \"Self\"` and a getter, E0277 `From`)",
        applies: |u| any_def(u, &|_, d, r| r.cont.remote.is_some() && !d.generics.is_empty()),
        explains: |v, d| *v == Verdict::CompileError && matches!(d.code.as_deref(), Some("E0107") | Some("E0277") | Some("E0308")),
        warning: false,
    },
    Entry {
        name: "de-transparent-container-default",
        what: "Deserialize of a transparent struct with a container `default`: the fields other than the transparent one take the default's members in the wrong places (E0308, or E0277 where a member's type misses a field's bound)",
        applies: |u| any_def(u, &|_, _, r| r.cont.transparent && r.cont.default != lang::Dflt::None),
        explains: |v, d| *v == Verdict::CompileError && matches!(d.code.as_deref(), Some("E0308") | Some("E0277")),
        warning: false,
    },
    Entry {
        name: "macro-fragments",
        what: "definitions written by macro_rules!: attributes, visibilities, literals and lifetimes passed as fragments arrive in invisible groups that the derive does not look through",
        applies: |u| u.defs.iter().any(|d| d.holes.iter().any(|k| matches!(*k, "meta" | "vis" | "literal" | "lifetime"))),
        explains: |v, _| *v != Verdict::Ok,
        warning: false,
    },
];

pub struct Known {
    pub active: BTreeSet<String>,
}

impl Known {
    pub fn load(path: &Path) -> Known {
        let text = fs::read_to_string(path).unwrap_or_default();
        let active: BTreeSet<String> = text
            .lines()
            .map(|l| l.split('#').next().unwrap().trim())
            .filter(|l| !l.is_empty())
            .map(|l| l.to_string())
            .collect();
        for a in &active {
            assert!(ENTRIES.iter().any(|e| e.name == a), "{}: no known entry `{}`", path.display(), a);
        }
        Known { active }
    }

    /// Whether the named entry is about this unit.
    pub fn applies(name: &str, u: &Unit) -> bool {
        ENTRIES.iter().any(|e| e.name == name && (e.applies)(u))
    }

    pub fn none() -> Known {
        Known { active: BTreeSet::new() }
    }

    fn entries(&self) -> impl Iterator<Item = &'static Entry> + '_ {
        ENTRIES.iter().filter(move |e| self.active.contains(e.name))
    }

    pub fn warning(&self, unit: Option<&Unit>, d: &Diag) -> bool {
        let Some(u) = unit else { return false };
        self.entries().any(|e| e.warning && (e.applies)(u) && (e.explains)(&Verdict::Warning, d))
    }

    /// The known entry that explains a failing outcome, if one does.
    pub fn fault(&self, unit: &Unit, o: &Outcome) -> Option<&'static str> {
        self.entries()
            .filter(|e| !e.warning && (e.applies)(unit))
            .find(|e| !o.evidence.is_empty() && o.evidence.iter().all(|d| (e.explains)(&o.verdict, d)) || (o.evidence.is_empty() && e.name == "macro-fragments"))
            .map(|e| e.name)
    }
}

