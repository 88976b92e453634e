//! What the attribute language says about a definition: how the derive reads its attributes,
//! whether it refuses the definition (and why), and the names it serializes under.
//!
//! This is the generator's only knowledge of the derive: the keywords, their value forms, which
//! combinations are refused. It says nothing of the generated code; the compiler judges that.

use std::collections::{BTreeMap, BTreeSet};

use crate::model::*;

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Derive {
    Serialize,
    Deserialize,
}

impl Derive {
    pub fn name(self) -> &'static str {
        match self {
            Derive::Serialize => "Serialize",
            Derive::Deserialize => "Deserialize",
        }
    }
}

pub const RULES: &[&str] = &[
    "lowercase",
    "UPPERCASE",
    "PascalCase",
    "camelCase",
    "snake_case",
    "SCREAMING_SNAKE_CASE",
    "kebab-case",
    "SCREAMING-KEBAB-CASE",
];

fn upper(s: &str) -> String {
    s.to_ascii_uppercase()
}

pub fn rule_to_variant(rule: &str, name: &str) -> String {
    let snake = || {
        let mut out = String::new();
        for (i, c) in name.chars().enumerate() {
            if i > 0 && c.is_uppercase() {
                out.push('_');
            }
            out.push(c.to_ascii_lowercase());
        }
        out
    };
    match rule {
        "lowercase" => name.to_ascii_lowercase(),
        "UPPERCASE" => upper(name),
        "PascalCase" => name.to_string(),
        "camelCase" => {
            let mut cs = name.chars();
            match cs.next() {
                Some(c) => c.to_ascii_lowercase().to_string() + cs.as_str(),
                None => String::new(),
            }
        }
        "snake_case" => snake(),
        "SCREAMING_SNAKE_CASE" => upper(&snake()),
        "kebab-case" => snake().replace('_', "-"),
        "SCREAMING-KEBAB-CASE" => upper(&snake()).replace('_', "-"),
        _ => name.to_string(),
    }
}

pub fn rule_to_field(rule: &str, name: &str) -> String {
    let pascal = || {
        let mut out = String::new();
        let mut cap = true;
        for c in name.chars() {
            if c == '_' {
                cap = true;
            } else if cap {
                out.push(c.to_ascii_uppercase());
                cap = false;
            } else {
                out.push(c);
            }
        }
        out
    };
    match rule {
        "lowercase" | "snake_case" => name.to_string(),
        "UPPERCASE" | "SCREAMING_SNAKE_CASE" => upper(name),
        "PascalCase" => pascal(),
        "camelCase" => {
            let p = pascal();
            let mut cs = p.chars();
            match cs.next() {
                Some(c) => c.to_ascii_lowercase().to_string() + cs.as_str(),
                None => String::new(),
            }
        }
        "kebab-case" => name.replace('_', "-"),
        "SCREAMING-KEBAB-CASE" => upper(name).replace('_', "-"),
        _ => name.to_string(),
    }
}

const KEYWORDS: &[&str] = &[
    "as", "break", "const", "continue", "crate", "else", "enum", "extern", "false", "fn", "for",
    "if", "impl", "in", "let", "loop", "match", "mod", "move", "mut", "pub", "ref", "return",
    "self", "Self", "static", "struct", "super", "trait", "true", "type", "unsafe", "use",
    "where", "while", "async", "await", "dyn", "abstract", "become", "box", "do", "final",
    "macro", "override", "priv", "typeof", "unsized", "virtual", "yield", "try", "gen",
];

fn is_ident(s: &str) -> bool {
    let mut cs = s.chars();
    match cs.next() {
        Some(c) if c.is_ascii_alphabetic() || c == '_' => {}
        _ => return false,
    }
    s != "_" && cs.all(|c| c.is_ascii_alphanumeric() || c == '_')
}

/// The paths the generator writes: `a::b`, `::a::b`, `self::a`, `super::a`, `crate::a`,
/// `Self::a`, `<T>` arguments left out. Anything else is taken as no path.
pub fn is_path(s: &str) -> bool {
    let s = s.trim();
    let body = s.strip_prefix("::").unwrap_or(s);
    if body.is_empty() {
        return false;
    }
    let segs: Vec<&str> = body.split("::").map(|p| p.trim()).collect();
    segs.iter().enumerate().all(|(i, seg)| {
        let path_kw = matches!(*seg, "self" | "super" | "crate" | "Self");
        is_ident(seg) && (!KEYWORDS.contains(seg) || (path_kw && (i == 0 || *seg == "super")))
    }) && !(s.starts_with("::") && matches!(segs[0], "self" | "super" | "crate" | "Self"))
}

/// Types the generator writes in `from`, `try_from`, `into`: a path, `(A, B)`, `[u8; 2]`,
/// `Option<X>`. Its invalid types are chosen so that they are clearly no type.
pub fn is_type(s: &str) -> bool {
    let s = s.trim();
    if s.is_empty() {
        return false;
    }
    let mut depth = 0i32;
    for c in s.chars() {
        match c {
            '<' | '(' | '[' => depth += 1,
            '>' | ')' | ']' => depth -= 1,
            _ => {}
        }
        if depth < 0 {
            return false;
        }
    }
    depth == 0 && !s.contains(' ') || s.starts_with('(') || s.contains(", ") || s.contains("; ")
}

/// Where predicates as the generator writes them: `T: A + B, 'a: 'b, T::A: X`. Invalid ones are
/// taken from a small list that is clearly no predicate.
pub fn is_where(s: &str) -> bool {
    const INVALID: &[&str] = &["T Clone", "::", "=", "T: Clone,,", "where T: Clone"];
    !INVALID.contains(&s.trim())
}

/// `'a + 'b`: one or more lifetimes separated by `+`.
pub fn parse_lifetimes(s: &str) -> Option<Vec<String>> {
    let parts: Vec<&str> = s.split('+').map(|p| p.trim()).collect();
    let mut out = Vec::new();
    for p in parts {
        let name = p.strip_prefix('\'')?;
        if !is_ident(name) && name != "static" {
            return None;
        }
        out.push(name.to_string());
    }
    Some(out)
}

#[derive(Clone, Debug, PartialEq)]
pub enum Dflt {
    None,
    Default,
    Path(String),
}

#[derive(Clone, Debug, PartialEq)]
pub enum Tag {
    External,
    Internal(String),
    Adjacent(String, String),
    Untagged,
}

#[derive(Clone, Copy, Debug, PartialEq)]
pub enum Ident {
    No,
    Field,
    Variant,
}

/// Slots filled in source order: the first value wins, a second `set` is a duplicate.
#[derive(Default)]
struct Slots {
    set: BTreeMap<&'static str, String>,
}

impl Slots {
    fn set(&mut self, errs: &mut Vec<String>, slot: &'static str, keyword: &str, v: String) {
        if self.set.contains_key(slot) {
            errs.push(format!("duplicate korvu attribute `{}`", keyword));
        } else {
            self.set.insert(slot, v);
        }
    }
    fn set_if_none(&mut self, slot: &'static str, v: String) {
        self.set.entry(slot).or_insert(v);
    }
    fn get(&self, slot: &str) -> Option<String> {
        self.set.get(slot).cloned()
    }
    fn has(&self, slot: &str) -> bool {
        self.set.contains_key(slot)
    }
}

fn lit_str(errs: &mut Vec<String>, kw: &str, item_kw: &str, l: &Lit) -> Option<String> {
    match l.as_str() {
        Some(s) => Some(s.to_string()),
        None => {
            errs.push(format!(
                "expected korvu {} attribute to be a string: `{} = \"...\"`",
                kw, item_kw
            ));
            None
        }
    }
}

/// The `k(serialize = ..., deserialize = ...)` list: the values of each side, in order.
fn ser_de_list(errs: &mut Vec<String>, kw: &str, items: &[Item]) -> Option<(Vec<String>, Vec<String>)> {
    let (mut ser, mut de) = (Vec::new(), Vec::new());
    for it in items {
        match it {
            Item::NameValue(k, l) if k == "serialize" || k == "deserialize" => {
                if let Some(v) = lit_str(errs, kw, k, l) {
                    if k == "serialize" {
                        ser.push(v)
                    } else {
                        de.push(v)
                    }
                }
            }
            _ => {
                errs.push(format!(
                    "malformed {0} attribute, expected `{0}(serialize = ..., deserialize = ...)`",
                    kw
                ));
                return None;
            }
        }
    }
    Some((ser, de))
}

/// At most one value per side (the container's lists, `rename_all`, `bound`).
fn at_most_one(errs: &mut Vec<String>, kw: &str, items: &[Item]) -> Option<(Option<String>, Option<String>)> {
    let (ser, de) = ser_de_list(errs, kw, items)?;
    if ser.len() > 1 {
        errs.push(format!("duplicate korvu attribute `{}`", kw));
        return None;
    }
    if de.len() > 1 {
        errs.push(format!("duplicate korvu attribute `{}`", kw));
        return None;
    }
    Some((ser.into_iter().next(), de.into_iter().next()))
}

fn rule(errs: &mut Vec<String>, s: &str) -> Option<String> {
    if RULES.contains(&s) {
        Some(s.to_string())
    } else {
        errs.push(format!("unknown rename rule for #[korvu(rename_all = {:?})]", s));
        None
    }
}

fn path_value(errs: &mut Vec<String>, kw: &str, l: &Lit) -> Option<String> {
    let s = lit_str(errs, kw, kw, l)?;
    if is_path(&s) {
        Some(s)
    } else {
        errs.push(format!("failed to parse path: {:?}", s));
        None
    }
}

fn where_value(errs: &mut Vec<String>, kw: &str, item_kw: &str, l: &Lit) -> Option<String> {
    let s = lit_str(errs, kw, item_kw, l)?;
    if is_where(&s) {
        Some(s)
    } else {
        errs.push("<where clause parse error>".to_string());
        None
    }
}

fn items_of(errs: &mut Vec<String>, attrs: &[Attr]) -> Vec<Item> {
    let mut out = Vec::new();
    for a in attrs {
        match a {
            Attr::Korvu(items) => out.extend(items.iter().cloned()),
            Attr::Bare | Attr::Eq(_) => errs.push("expected #[korvu(...)]".to_string()),
            _ => {}
        }
    }
    out
}

pub fn is_packed(attrs: &[Attr]) -> bool {
    attrs.iter().any(|a| match a {
        Attr::Other(o) => o.starts_with("repr(") && o.contains("packed"),
        _ => false,
    })
}

// Every value the derive reads is kept, also those the generator does not consult yet.
#[allow(dead_code)]
#[derive(Clone, Debug)]
pub struct Cont {
    pub ser_name: String,
    pub rename_all: (Option<String>, Option<String>),
    pub transparent: bool,
    pub deny_unknown_fields: bool,
    pub default: Dflt,
    pub ser_bound: Option<String>,
    pub de_bound: Option<String>,
    pub tag: Tag,
    pub from: Option<String>,
    pub try_from: Option<String>,
    pub into: Option<String>,
    pub remote: Option<String>,
    pub identifier: Ident,
    pub crate_path: Option<String>,
    pub packed: bool,
}

// Every value the derive reads is kept, also those the generator does not consult yet.
#[allow(dead_code)]
#[derive(Clone, Debug)]
pub struct Var {
    pub ser_name: String,
    pub ser_explicit: bool,
    pub de_explicit: bool,
    pub de_names: BTreeSet<String>,
    pub rename_all: (Option<String>, Option<String>),
    pub ser_bound: Option<String>,
    pub de_bound: Option<String>,
    pub skip_ser: bool,
    pub skip_de: bool,
    /// The aliases as written (without the deserialize name).
    pub aliases_only: BTreeSet<String>,
    pub other: bool,
    pub ser_with: Option<String>,
    pub de_with: Option<String>,
    pub borrow: Option<Item>,
}

// Every value the derive reads is kept, also those the generator does not consult yet.
#[allow(dead_code)]
#[derive(Clone, Debug)]
pub struct Fld {
    pub ser_name: String,
    pub ser_explicit: bool,
    pub de_name: String,
    pub de_explicit: bool,
    pub aliases: BTreeSet<String>,
    pub skip_ser: bool,
    pub skip_de: bool,
    pub skip_if: Option<String>,
    pub default: Dflt,
    pub ser_with: Option<String>,
    pub de_with: Option<String>,
    pub ser_bound: Option<String>,
    pub de_bound: Option<String>,
    pub borrow: BTreeSet<String>,
    pub getter: Option<String>,
    pub flatten: bool,
}

impl Fld {
    /// Every name accepted when deserializing.
    pub fn de_aliases(&self) -> BTreeSet<String> {
        let mut a = self.aliases.clone();
        a.insert(self.de_name.clone());
        a
    }
}

/// The derive's reading of one definition.
pub struct Reading {
    /// Why the derive refuses it; empty when it accepts it.
    pub errors: Vec<String>,
    pub cont: Cont,
    pub vars: Vec<Var>,
    /// The fields of the struct (one list), or of each variant.
    pub fields: Vec<Vec<Fld>>,
}

fn flag(flags: &mut BTreeSet<&'static str>, errs: &mut Vec<String>, k: &'static str) {
    if !flags.insert(k) {
        errs.push(format!("duplicate korvu attribute `{}`", k));
    }
}

/// `rename_all = "R"` or its list form: the container's and a variant's alike.
fn rename_all_item(it: &Item, s: &mut Slots, errs: &mut Vec<String>) -> bool {
    match it {
        Item::NameValue(k, l) if k == "rename_all" => {
            if let Some(v) = lit_str(errs, k, k, l) {
                if let Some(r) = rule(errs, &v) {
                    s.set(errs, "ra_ser", k, r.clone());
                    s.set(errs, "ra_de", k, r);
                }
            }
        }
        Item::List(k, items) if k == "rename_all" => {
            if let Some((a, b)) = at_most_one(errs, k, items) {
                for (side, v) in [("ra_ser", a), ("ra_de", b)] {
                    if let Some(v) = v {
                        if let Some(r) = rule(errs, &v) {
                            s.set(errs, side, k, r);
                        }
                    }
                }
            }
        }
        _ => return false,
    }
    true
}

/// `bound = "..."` or its list form, at any level.
fn bound_item(it: &Item, s: &mut Slots, errs: &mut Vec<String>) -> bool {
    match it {
        Item::NameValue(k, l) if k == "bound" => {
            if let Some(v) = where_value(errs, k, k, l) {
                s.set(errs, "ser_bound", k, v.clone());
                s.set(errs, "de_bound", k, v);
            }
        }
        Item::List(k, items) if k == "bound" => {
            if let Some((a, b)) = at_most_one(errs, k, items) {
                for (side, v) in [("ser_bound", a), ("de_bound", b)] {
                    if let Some(v) = v {
                        if is_where(&v) {
                            s.set(errs, side, k, v);
                        } else {
                            errs.push("<where clause parse error>".into());
                        }
                    }
                }
            }
        }
        _ => return false,
    }
    true
}

/// The keywords that variants and fields read alike: the skips, `rename`, `alias`, `bound` and
/// the `with` family.
fn member_item(it: &Item, s: &mut Slots, aliases: &mut BTreeSet<String>, flags: &mut BTreeSet<&'static str>, errs: &mut Vec<String>) -> bool {
    match it {
        Item::Word(k) if k == "skip" => {
            flag(flags, errs, "skip_serializing");
            flag(flags, errs, "skip_deserializing");
        }
        Item::Word(k) if k == "skip_serializing" => flag(flags, errs, "skip_serializing"),
        Item::Word(k) if k == "skip_deserializing" => flag(flags, errs, "skip_deserializing"),
        Item::List(k, items) if k == "rename" => {
            if let Some((ser, de)) = ser_de_list(errs, k, items) {
                if ser.len() > 1 {
                    errs.push("duplicate korvu attribute `rename`".into());
                } else {
                    if let Some(a) = ser.into_iter().next() {
                        s.set(errs, "ser_name", k, a);
                    }
                    for d in de {
                        s.set_if_none("de_name", d.clone());
                        aliases.insert(d);
                    }
                }
            }
        }
        Item::NameValue(k, l) if k == "rename" => {
            if let Some(v) = lit_str(errs, k, k, l) {
                s.set(errs, "ser_name", k, v.clone());
                s.set_if_none("de_name", v.clone());
                aliases.insert(v);
            }
        }
        Item::NameValue(k, l) if k == "alias" => {
            if let Some(v) = lit_str(errs, k, k, l) {
                aliases.insert(v);
            }
        }
        Item::NameValue(k, l) if k == "with" => {
            if let Some(p) = path_value(errs, k, l) {
                s.set(errs, "ser_with", "serialize_with", format!("{}::serialize", p));
                s.set(errs, "de_with", "deserialize_with", format!("{}::deserialize", p));
            }
        }
        Item::NameValue(k, l) if k == "serialize_with" || k == "deserialize_with" => {
            if let Some(p) = path_value(errs, k, l) {
                s.set(errs, if k == "serialize_with" { "ser_with" } else { "de_with" }, k, p);
            }
        }
        _ => return bound_item(it, s, errs),
    }
    true
}

fn read_container(def: &Def, errs: &mut Vec<String>) -> Cont {
    let mut s = Slots::default();
    let named = matches!(def.body, Body::Struct(Fields::Named(_)));
    let is_enum = def.is_enum();
    let is_struct = matches!(def.body, Body::Struct(_));
    let mut untagged = false;
    let mut flags: BTreeSet<&'static str> = BTreeSet::new();
    for it in items_of(errs, &def.attrs) {
        match &it {
            Item::Lit(_) => errs.push("unexpected literal in korvu container attribute".into()),
            Item::NameValue(k, l) if k == "rename" => {
                if let Some(v) = lit_str(errs, k, k, l) {
                    s.set(errs, "ser_name", k, v.clone());
                    s.set(errs, "de_name", k, v);
                }
            }
            Item::List(k, items) if k == "rename" => {
                if let Some((a, b)) = at_most_one(errs, k, items) {
                    if let Some(a) = a {
                        s.set(errs, "ser_name", k, a)
                    }
                    if let Some(b) = b {
                        s.set(errs, "de_name", k, b)
                    }
                }
            }
            it if rename_all_item(it, &mut s, errs) || bound_item(it, &mut s, errs) => {}
            Item::Word(k) if k == "transparent" => flag(&mut flags, errs, "transparent"),
            Item::Word(k) if k == "deny_unknown_fields" => flag(&mut flags, errs, "deny_unknown_fields"),
            Item::Word(k) if k == "default" => {
                if named {
                    s.set(errs, "default", k, String::new());
                } else {
                    errs.push("#[korvu(default)] can only be used on structs with named fields".into());
                }
            }
            Item::NameValue(k, l) if k == "default" => {
                if let Some(p) = path_value(errs, k, l) {
                    if named {
                        s.set(errs, "default", k, p);
                    } else {
                        errs.push("#[korvu(default = \"...\")] can only be used on structs with named fields".into());
                    }
                }
            }
            Item::Word(k) if k == "untagged" => {
                if is_enum {
                    if untagged {
                        errs.push("duplicate korvu attribute `untagged`".into());
                    }
                    untagged = true;
                } else {
                    errs.push("#[korvu(untagged)] can only be used on enums".into());
                }
            }
            Item::NameValue(k, l) if k == "tag" => {
                if let Some(v) = lit_str(errs, k, k, l) {
                    if is_enum || named {
                        s.set(errs, "tag", k, v);
                    } else {
                        errs.push("#[korvu(tag = \"...\")] can only be used on enums and structs with named fields".into());
                    }
                }
            }
            Item::NameValue(k, l) if k == "content" => {
                if let Some(v) = lit_str(errs, k, k, l) {
                    if is_enum {
                        s.set(errs, "content", k, v);
                    } else {
                        errs.push("#[korvu(content = \"...\")] can only be used on enums".into());
                    }
                }
            }
            Item::NameValue(k, l) if k == "from" || k == "try_from" || k == "into" => {
                if let Some(v) = lit_str(errs, k, k, l) {
                    if is_type(&v) {
                        let slot = match k.as_str() {
                            "from" => "from",
                            "try_from" => "try_from",
                            _ => "into",
                        };
                        s.set(errs, slot, k, v);
                    } else {
                        errs.push(format!("failed to parse type: {} = {:?}", k, v));
                    }
                }
            }
            Item::NameValue(k, l) if k == "remote" => {
                if let Some(p) = path_value(errs, k, l) {
                    let p = if p.trim() == "Self" { def.name.clone() } else { p };
                    s.set(errs, "remote", k, p);
                }
            }
            Item::Word(k) if k == "field_identifier" => flag(&mut flags, errs, "field_identifier"),
            Item::Word(k) if k == "variant_identifier" => flag(&mut flags, errs, "variant_identifier"),
            Item::NameValue(k, l) if k == "crate" => {
                if let Some(p) = path_value(errs, k, l) {
                    s.set(errs, "crate", k, p);
                }
            }
            other => errs.push(format!(
                "unknown korvu container attribute `{}`",
                other.key().unwrap_or("")
            )),
        }
    }
    let tag = s.get("tag");
    let content = s.get("content");
    let tag = match (untagged, tag, content) {
        (false, None, None) => Tag::External,
        (true, None, None) => Tag::Untagged,
        (false, Some(t), None) => {
            if let Body::Enum(vs) = &def.body {
                if vs.iter().any(|v| matches!(&v.fields, Fields::Tuple(f) if f.len() != 1)) {
                    errs.push("#[korvu(tag = \"...\")] cannot be used with tuple variants".into());
                }
            }
            Tag::Internal(t)
        }
        (false, Some(t), Some(c)) => Tag::Adjacent(t, c),
        (true, Some(_), None) => {
            errs.push("enum cannot be both untagged and internally tagged".into());
            Tag::External
        }
        (false, None, Some(_)) => {
            errs.push("#[korvu(tag = \"...\", content = \"...\")] must be used together".into());
            Tag::External
        }
        (true, None, Some(_)) => {
            errs.push("untagged enum cannot have #[korvu(content = \"...\")]".into());
            Tag::External
        }
        (true, Some(_), Some(_)) => {
            errs.push("untagged enum cannot have #[korvu(tag = \"...\", content = \"...\")]".into());
            Tag::External
        }
    };
    let (fi, vi) = (flags.contains("field_identifier"), flags.contains("variant_identifier"));
    let identifier = match (fi, vi) {
        (false, false) => Ident::No,
        (true, true) => {
            errs.push("#[korvu(field_identifier)] and #[korvu(variant_identifier)] cannot both be set".into());
            Ident::No
        }
        (true, false) if is_enum => Ident::Field,
        (false, true) if is_enum => Ident::Variant,
        (true, false) => {
            errs.push("#[korvu(field_identifier)] can only be used on an enum".into());
            Ident::No
        }
        (false, true) => {
            errs.push("#[korvu(variant_identifier)] can only be used on an enum".into());
            Ident::No
        }
    };
    let _ = is_struct;
    Cont {
        ser_name: s.get("ser_name").unwrap_or_else(|| unraw(&def.name)),
        rename_all: (s.get("ra_ser"), s.get("ra_de")),
        transparent: flags.contains("transparent"),
        deny_unknown_fields: flags.contains("deny_unknown_fields"),
        default: match s.get("default") {
            None => Dflt::None,
            Some(p) if p.is_empty() => Dflt::Default,
            Some(p) => Dflt::Path(p),
        },
        ser_bound: s.get("ser_bound"),
        de_bound: s.get("de_bound"),
        tag,
        from: s.get("from"),
        try_from: s.get("try_from"),
        into: s.get("into"),
        remote: s.get("remote"),
        identifier,
        crate_path: s.get("crate"),
        packed: is_packed(&def.attrs),
    }
}

pub fn unraw(s: &str) -> String {
    s.strip_prefix("r#").unwrap_or(s).to_string()
}

fn read_variant(v: &Variant, errs: &mut Vec<String>) -> Var {
    let mut s = Slots::default();
    let mut aliases = BTreeSet::new();
    let mut flags = BTreeSet::new();
    let mut borrow = None;
    for it in items_of(errs, &v.attrs) {
        match &it {
            Item::Lit(_) => errs.push("unexpected literal in korvu variant attribute".into()),
            Item::Word(k) if k == "other" => flag(&mut flags, errs, "other"),
            it if member_item(it, &mut s, &mut aliases, &mut flags, errs) || rename_all_item(it, &mut s, errs) => {}
            Item::Word(k) | Item::NameValue(k, _) | Item::List(k, _) if k == "borrow" => {
                if v.fields.is_newtype() {
                    if borrow.is_some() {
                        errs.push("duplicate korvu attribute `borrow`".into());
                    } else {
                        borrow = Some(it.clone());
                    }
                } else {
                    errs.push("#[korvu(borrow)] may only be used on newtype variants".into());
                }
            }
            other => errs.push(format!(
                "unknown korvu variant attribute `{}`",
                other.key().unwrap_or("")
            )),
        }
    }
    let name = unraw(&v.name);
    let de_name = s.get("de_name");
    Var {
        de_explicit: s.has("de_name"),
        ser_explicit: s.has("ser_name"),
        ser_name: s.get("ser_name").unwrap_or_else(|| name.clone()),
        aliases_only: aliases.clone(),
        de_names: {
            let mut a = aliases;
            a.insert(de_name.unwrap_or(name));
            a
        },
        rename_all: (s.get("ra_ser"), s.get("ra_de")),
        ser_bound: s.get("ser_bound"),
        de_bound: s.get("de_bound"),
        skip_ser: flags.contains("skip_serializing"),
        skip_de: flags.contains("skip_deserializing"),
        other: flags.contains("other"),
        ser_with: s.get("ser_with"),
        de_with: s.get("de_with"),
        borrow,
    }
}

/// The lifetimes a type names, in the order of the set.
pub fn lifetimes_of(ty: &Ty) -> BTreeSet<String> {
    let mut out = BTreeSet::new();
    ty.walk(&mut |t| match t {
        Ty::RefStr(l) | Ty::RefBytes(l) | Ty::Cow(l, _) | Ty::Ref(l, _) => {
            out.insert(l.clone());
        }
        _ => {}
    });
    out
}

/// Named types of earlier definitions carry lifetimes in their arguments.
pub fn lifetimes_in(unit: &Unit, ty: &Ty) -> BTreeSet<String> {
    let mut out = lifetimes_of(ty);
    ty.walk(&mut |t| {
        if let Ty::Named(_, args) = t {
            for a in args {
                if let Some(l) = a.strip_prefix('\'') {
                    out.insert(l.to_string());
                }
            }
        }
    });
    let _ = unit;
    out
}

pub fn implicitly_borrowed(ty: &Ty) -> bool {
    match ty {
        Ty::RefStr(_) | Ty::RefBytes(_) => true,
        Ty::Option(t) => matches!(**t, Ty::RefStr(_) | Ty::RefBytes(_)),
        _ => false,
    }
}

fn read_field(
    unit: &Unit,
    f: &Field,
    index: usize,
    variant_borrow: Option<&Item>,
    container_default: &Dflt,
    errs: &mut Vec<String>,
) -> Fld {
    let mut s = Slots::default();
    let mut aliases = BTreeSet::new();
    let mut flags = BTreeSet::new();
    let source = match &f.name {
        Some(n) => unraw(n),
        None => index.to_string(),
    };
    let mut borrowed: Option<BTreeSet<String>> = None;
    let mut items = items_of(errs, &f.attrs);
    if let Some(b) = variant_borrow {
        items.push(b.clone());
    }
    let type_lifetimes = lifetimes_in(unit, &f.ty);
    for it in items {
        match &it {
            Item::Lit(_) => errs.push("unexpected literal in korvu field attribute".into()),
            it if member_item(it, &mut s, &mut aliases, &mut flags, errs) => {}
            Item::Word(k) if k == "default" => s.set(errs, "default", k, String::new()),
            Item::NameValue(k, l) if k == "default" => {
                if let Some(p) = path_value(errs, k, l) {
                    s.set(errs, "default", k, p);
                }
            }
            Item::NameValue(k, l) if k == "skip_serializing_if" => {
                if let Some(p) = path_value(errs, k, l) {
                    s.set(errs, "skip_if", k, p);
                }
            }
            Item::Word(k) if k == "borrow" => {
                if type_lifetimes.is_empty() {
                    errs.push(format!("field `{}` has no lifetimes to borrow", source));
                } else if borrowed.is_some() {
                    errs.push("duplicate korvu attribute `borrow`".into());
                } else {
                    borrowed = Some(type_lifetimes.clone());
                }
            }
            Item::NameValue(k, l) if k == "borrow" => {
                if let Some(v) = lit_str(errs, k, k, l) {
                    if v.is_empty() {
                        errs.push("at least one lifetime must be borrowed".into());
                    } else if let Some(ls) = parse_lifetimes(&v) {
                        let mut set = BTreeSet::new();
                        for l in ls {
                            if !set.insert(l.clone()) {
                                errs.push(format!("duplicate borrowed lifetime `'{}`", l));
                            }
                        }
                        if type_lifetimes.is_empty() {
                            errs.push(format!("field `{}` has no lifetimes to borrow", source));
                        } else {
                            for l in &set {
                                if !type_lifetimes.contains(l) {
                                    errs.push(format!("field `{}` does not have lifetime '{}", source, l));
                                }
                            }
                            if borrowed.is_some() {
                                errs.push("duplicate korvu attribute `borrow`".into());
                            } else {
                                borrowed = Some(set);
                            }
                        }
                    } else {
                        errs.push(format!("failed to parse borrowed lifetimes: {:?}", v));
                    }
                }
            }
            Item::NameValue(k, l) if k == "getter" => {
                if let Some(p) = path_value(errs, k, l) {
                    s.set(errs, "getter", k, p);
                }
            }
            Item::Word(k) if k == "flatten" => flag(&mut flags, errs, "flatten"),
            other => errs.push(format!(
                "unknown korvu field attribute `{}`",
                other.key().unwrap_or("")
            )),
        }
    }
    let skip_de = flags.contains("skip_deserializing");
    if *container_default == Dflt::None && skip_de {
        s.set_if_none("default", String::new());
    }
    let mut borrow = borrowed.unwrap_or_default();
    if borrow.is_empty() && implicitly_borrowed(&f.ty) {
        borrow = type_lifetimes;
    }
    Fld {
        ser_explicit: s.has("ser_name"),
        ser_name: s.get("ser_name").unwrap_or_else(|| source.clone()),
        de_explicit: s.has("de_name"),
        de_name: s.get("de_name").unwrap_or(source),
        aliases,
        skip_ser: flags.contains("skip_serializing"),
        skip_de,
        skip_if: s.get("skip_if"),
        default: match s.get("default") {
            None => Dflt::None,
            Some(p) if p.is_empty() => Dflt::Default,
            Some(p) => Dflt::Path(p),
        },
        ser_with: s.get("ser_with"),
        de_with: s.get("de_with"),
        ser_bound: s.get("ser_bound"),
        de_bound: s.get("de_bound"),
        borrow,
        getter: s.get("getter"),
        flatten: flags.contains("flatten"),
    }
}

fn rename_fields(fields: &mut [Fld], rules: &(Option<String>, Option<String>)) {
    for f in fields {
        if let (false, Some(r)) = (f.ser_explicit, &rules.0) {
            f.ser_name = rule_to_field(r, &f.ser_name);
        }
        if let (false, Some(r)) = (f.de_explicit, &rules.1) {
            f.de_name = rule_to_field(r, &f.de_name);
        }
    }
}

fn is_phantom(ty: &Ty) -> bool {
    matches!(ty, Ty::Phantom(..))
}

pub fn read(unit: &Unit, def: &Def, derive: Derive) -> Reading {
    let mut errs = Vec::new();
    let cont = read_container(def, &mut errs);
    let mut vars = Vec::new();
    let mut fields = Vec::new();
    match &def.body {
        Body::Union(_) => {
            errs.push("Korvu does not support derive for unions".into());
            return Reading { errors: errs, cont, vars, fields };
        }
        Body::Struct(fs) => {
            let mut list: Vec<Fld> = fs
                .list()
                .iter()
                .enumerate()
                .map(|(i, f)| read_field(unit, f, i, None, &cont.default, &mut errs))
                .collect();
            rename_fields(&mut list, &cont.rename_all);
            fields.push(list);
        }
        Body::Enum(vs) => {
            for v in vs {
                let mut var = read_variant(v, &mut errs);
                let borrow = var.borrow.clone();
                let mut list: Vec<Fld> = v
                    .fields
                    .list()
                    .iter()
                    .enumerate()
                    .map(|(i, f)| read_field(unit, f, i, borrow.as_ref(), &cont.default, &mut errs))
                    .collect();
                if let (false, Some(r)) = (var.ser_explicit, &cont.rename_all.0) {
                    var.ser_name = rule_to_variant(r, &var.ser_name);
                }
                // The deserialize name is renamed by the other rule; the aliases stay.
                if !var.de_explicit {
                    let name = unraw(&v.name);
                    let own = var.aliases_only.contains(&name);
                    if !own {
                        var.de_names.remove(&name);
                    }
                    var.de_names.insert(match &cont.rename_all.1 {
                        Some(r) => rule_to_variant(r, &name),
                        None => name,
                    });
                }
                rename_fields(&mut list, &var.rename_all);
                vars.push(var);
                fields.push(list);
            }
        }
    }
    check(def, &cont, &vars, &fields, derive, &mut errs);
    if derive == Derive::Deserialize && !reads_static_of(def, &cont, &fields) && def.generics.iter().any(|p| matches!(p, Param::Lifetime(n, _) if n == "de")) {
        errs.push("cannot deserialize when there is a lifetime parameter called 'de".into());
    }
    if derive == Derive::Deserialize && cont.default == Dflt::Default && errs.is_empty() && def.generics.iter().any(|p| matches!(p, Param::Const(..))) {
        errs.push("Korvu does not support const generics yet".into());
    }
    if derive == Derive::Serialize {
        match cont.identifier {
            Ident::Field => errs.push("field identifiers cannot be serialized".into()),
            Ident::Variant => errs.push("variant identifiers cannot be serialized".into()),
            Ident::No => {}
        }
    }
    Reading { errors: errs, cont, vars, fields }
}

/// Whether the Deserialize impl reads `'static` data only: a field it reads borrows `'static`,
/// which then stands for `'de`. No `'de` is declared for a bound to name, and the type is no
/// field of a definition read for every `'de`.
pub fn reads_static(def: &Def, r: &Reading) -> bool {
    reads_static_of(def, &r.cont, &r.fields)
}

fn reads_static_of(def: &Def, cont: &Cont, fields: &[Vec<Fld>]) -> bool {
    // The newtype body and an identifier enum read their field whatever its skip flags, so its
    // lifetimes count then; `from` and `try_from` read another type.
    let newtype = matches!(&def.body, Body::Struct(fs) if fs.is_newtype())
        && !cont.transparent
        && cont.from.is_none()
        && cont.try_from.is_none();
    let read_whatever_flags = newtype || cont.identifier != Ident::No;
    fields.iter().flatten().any(|f| (read_whatever_flags || !f.skip_de) && f.borrow.contains("static"))
}

fn check(def: &Def, cont: &Cont, vars: &[Var], fields: &[Vec<Fld>], derive: Derive, errs: &mut Vec<String>) {
    let all: Vec<&Fld> = fields.iter().flatten().collect();
    // getter
    if all.iter().any(|f| f.getter.is_some()) {
        if def.is_enum() {
            errs.push("#[korvu(getter = \"...\")] is not allowed in an enum".into());
        } else if cont.remote.is_none() {
            errs.push("#[korvu(getter = \"...\")] can only be used in structs that have #[korvu(remote = \"...\")]".into());
        }
    }
    // flatten
    let shapes: Vec<&Fields> = match &def.body {
        Body::Struct(f) => vec![f],
        Body::Enum(vs) => vs.iter().map(|v| &v.fields).collect(),
        Body::Union(_) => vec![],
    };
    for (shape, list) in shapes.iter().zip(fields) {
        for f in list {
            if f.flatten {
                match shape {
                    Fields::Tuple(fs) if fs.len() == 1 => {
                        errs.push("#[korvu(flatten)] cannot be used on newtype structs".into())
                    }
                    Fields::Tuple(_) => {
                        errs.push("#[korvu(flatten)] cannot be used on tuple structs".into())
                    }
                    _ => {}
                }
            }
        }
    }
    if let Body::Enum(vs) = &def.body {
        let n = vs.len();
        for (i, (v, var)) in vs.iter().zip(vars).enumerate() {
            let unit = matches!(v.fields, Fields::Unit);
            let msg = match (cont.identifier, var.other) {
                (Ident::Variant, true) => Some("#[korvu(other)] may not be used on a variant identifier".to_string()),
                (Ident::No, true) if cont.tag == Tag::Untagged => {
                    Some("#[korvu(other)] cannot appear on untagged enum".to_string())
                }
                (_, true) if unit => (i + 1 < n).then(|| "#[korvu(other)] must be on the last variant".to_string()),
                (_, true) => Some("#[korvu(other)] must be on a unit variant".to_string()),
                (Ident::No, false) => None,
                (_, false) if unit => None,
                (Ident::Field, false) if v.fields.is_newtype() => {
                    (i + 1 < n).then(|| format!("`{}` must be the last variant", v.name))
                }
                (Ident::Field, false) => Some("#[korvu(field_identifier)] may only contain unit variants".to_string()),
                (Ident::Variant, false) => Some("#[korvu(variant_identifier)] may only contain unit variants".to_string()),
            };
            errs.extend(msg);
        }
        for ((v, var), list) in vs.iter().zip(vars).zip(fields) {
            if var.ser_with.is_some() {
                if var.skip_ser {
                    errs.push(format!("variant `{}` cannot have both #[korvu(serialize_with)] and #[korvu(skip_serializing)]", v.name));
                }
                for f in list {
                    if f.skip_ser {
                        errs.push(format!("variant `{}` cannot have both #[korvu(serialize_with)] and a field * marked with #[korvu(skip_serializing)]", v.name));
                    }
                    if f.skip_if.is_some() {
                        errs.push(format!("variant `{}` cannot have both #[korvu(serialize_with)] and a field * marked with #[korvu(skip_serializing_if)]", v.name));
                    }
                }
            }
            if var.de_with.is_some() {
                if var.skip_de {
                    errs.push(format!("variant `{}` cannot have both #[korvu(deserialize_with)] and #[korvu(skip_deserializing)]", v.name));
                }
                for f in list {
                    if f.skip_de {
                        errs.push(format!("variant `{}` cannot have both #[korvu(deserialize_with)] and a field * marked with #[korvu(skip_deserializing)]", v.name));
                    }
                }
            }
        }
        if let Tag::Internal(t) = &cont.tag {
            'outer: for (v, list) in vs.iter().zip(fields) {
                if !v.fields.is_named() {
                    continue;
                }
                for f in list {
                    if (!f.skip_ser && &f.ser_name == t) || (!f.skip_de && f.de_aliases().contains(t)) {
                        errs.push(format!("variant field name `{}` conflicts with internal tag", t));
                        break 'outer;
                    }
                }
            }
        }
    }
    if let Tag::Adjacent(t, c) = &cont.tag {
        if t == c {
            errs.push(format!("enum tags `{}` for type and content conflict with each other", t));
        }
    }
    if cont.transparent {
        if cont.from.is_some() {
            errs.push("#[korvu(transparent)] is not allowed with #[korvu(from = \"...\")]".into());
        }
        if cont.try_from.is_some() {
            errs.push("#[korvu(transparent)] is not allowed with #[korvu(try_from = \"...\")]".into());
        }
        if cont.into.is_some() {
            errs.push("#[korvu(transparent)] is not allowed with #[korvu(into = \"...\")]".into());
        }
        match &def.body {
            Body::Enum(_) => errs.push("#[korvu(transparent)] is not allowed on an enum".into()),
            Body::Struct(Fields::Unit) => errs.push("#[korvu(transparent)] is not allowed on a unit struct".into()),
            Body::Struct(fs) => {
                let accepted = fs
                    .list()
                    .iter()
                    .zip(&fields[0])
                    .filter(|(f, a)| {
                        !is_phantom(&f.ty)
                            && match derive {
                                Derive::Serialize => !a.skip_ser,
                                Derive::Deserialize => !a.skip_de && a.default == Dflt::None,
                            }
                    })
                    .count();
                if accepted > 1 {
                    errs.push("#[korvu(transparent)] requires struct to have at most one transparent field".into());
                } else if accepted == 0 {
                    errs.push(match derive {
                        Derive::Serialize => "#[korvu(transparent)] requires at least one field that is not skipped".into(),
                        Derive::Deserialize => "#[korvu(transparent)] requires at least one field that is neither skipped nor has a default".into(),
                    });
                }
            }
            Body::Union(_) => {}
        }
    }
    if cont.from.is_some() && cont.try_from.is_some() {
        errs.push("#[korvu(from = \"...\")] and #[korvu(try_from = \"...\")] conflict with each other".into());
    }
}

/// What the Serialize derive does with one field: writes it, consults its predicate, calls its
/// `serialize_with` function.
pub struct Use {
    pub written: bool,
    pub skip_if: bool,
    pub ser_with: bool,
}

pub fn field_use(def: &Def, r: &Reading, variant: Option<usize>, fi: usize) -> Use {
    let none = Use { written: false, skip_if: false, ser_with: false };
    let (fields, list) = match (variant, &def.body) {
        (None, Body::Struct(fs)) => (fs, &r.fields[0]),
        (Some(vi), Body::Enum(vs)) => {
            let var = &r.vars[vi];
            if var.skip_ser || var.ser_with.is_some() {
                return none;
            }
            (&vs[vi].fields, &r.fields[vi])
        }
        _ => return none,
    };
    let f = &list[fi];
    if r.cont.into.is_some() && variant.is_none() || r.cont.into.is_some() {
        return none;
    }
    if variant.is_none() && r.cont.transparent {
        return match transparent_field(def, r, Derive::Serialize) {
            Some(t) if t == fi => Use { written: true, skip_if: false, ser_with: f.ser_with.is_some() },
            _ => none,
        };
    }
    if fields.is_newtype() {
        // A newtype struct always writes its field; a newtype variant whose field is skipped
        // is written as a unit variant.
        let written = variant.is_none() || !f.skip_ser;
        return Use { written, skip_if: false, ser_with: written && f.ser_with.is_some() };
    }
    let written = !f.skip_ser;
    Use { written, skip_if: written && f.skip_if.is_some(), ser_with: written && f.ser_with.is_some() }
}

/// Whether the Deserialize derive reads one field through what its attributes name (its
/// `deserialize_with` function): only where that is plain; elsewhere the emitter allows the
/// helper to stay unused.
pub fn field_de_used(def: &Def, r: &Reading, variant: Option<usize>, fi: usize) -> bool {
    if r.cont.from.is_some() || r.cont.try_from.is_some() || r.cont.transparent {
        return false;
    }
    let (fields, list) = match (variant, &def.body) {
        (None, Body::Struct(fs)) => (fs, &r.fields[0]),
        (Some(vi), Body::Enum(vs)) => {
            let var = &r.vars[vi];
            if var.skip_de || var.de_with.is_some() {
                return false;
            }
            (&vs[vi].fields, &r.fields[vi])
        }
        _ => return false,
    };
    !fields.is_newtype() && !list[fi].skip_de && !list[fi].flatten
}

/// The index of the transparent field of a struct the derive accepts as transparent.
pub fn transparent_field(def: &Def, r: &Reading, derive: Derive) -> Option<usize> {
    if !r.cont.transparent {
        return None;
    }
    let Body::Struct(fs) = &def.body else { return None };
    fs.list().iter().zip(&r.fields[0]).position(|(f, a)| {
        !is_phantom(&f.ty)
            && match derive {
                Derive::Serialize => !a.skip_ser,
                Derive::Deserialize => !a.skip_de && a.default == Dflt::None,
            }
    })
}

/// The messages a refusal may carry, `*` standing for any text.
pub const MESSAGES: &[&str] = &[
    "duplicate korvu attribute `*`",
    "expected #[korvu(...)]",
    "expected korvu * attribute to be a string: `* = \"...\"`",
    "malformed * attribute, expected `*(serialize = ..., deserialize = ...)`",
    "failed to parse path: *",
    "failed to parse type: * = *",
    "at least one lifetime must be borrowed",
    "failed to parse borrowed lifetimes: *",
    "duplicate borrowed lifetime `*`",
    "unknown rename rule for #[korvu(rename_all = *)]",
    "unknown korvu container attribute `*`",
    "unknown korvu variant attribute `*`",
    "unknown korvu field attribute `*`",
    "unexpected literal in korvu container attribute",
    "unexpected literal in korvu variant attribute",
    "unexpected literal in korvu field attribute",
    "#[korvu(default)] can only be used on structs with named fields",
    "#[korvu(default = \"...\")] can only be used on structs with named fields",
    "#[korvu(untagged)] can only be used on enums",
    "#[korvu(tag = \"...\")] can only be used on enums and structs with named fields",
    "#[korvu(content = \"...\")] can only be used on enums",
    "#[korvu(tag = \"...\")] cannot be used with tuple variants",
    "enum cannot be both untagged and internally tagged",
    "#[korvu(tag = \"...\", content = \"...\")] must be used together",
    "untagged enum cannot have #[korvu(content = \"...\")]",
    "untagged enum cannot have #[korvu(tag = \"...\", content = \"...\")]",
    "#[korvu(field_identifier)] and #[korvu(variant_identifier)] cannot both be set",
    "#[korvu(field_identifier)] can only be used on an enum",
    "#[korvu(variant_identifier)] can only be used on an enum",
    "#[korvu(borrow)] may only be used on newtype variants",
    "field `*` has no lifetimes to borrow",
    "field `*` does not have lifetime *",
    "Korvu does not support derive for unions",
    "#[korvu(getter = \"...\")] is not allowed in an enum",
    "#[korvu(getter = \"...\")] can only be used in structs that have #[korvu(remote = \"...\")]",
    "#[korvu(flatten)] cannot be used on tuple structs",
    "#[korvu(flatten)] cannot be used on newtype structs",
    "#[korvu(other)] may not be used on a variant identifier",
    "#[korvu(other)] cannot appear on untagged enum",
    "#[korvu(other)] must be on the last variant",
    "#[korvu(other)] must be on a unit variant",
    "`*` must be the last variant",
    "#[korvu(field_identifier)] may only contain unit variants",
    "#[korvu(variant_identifier)] may only contain unit variants",
    "variant `*` cannot have both #[korvu(serialize_with)] and #[korvu(skip_serializing)]",
    "variant `*` cannot have both #[korvu(serialize_with)] and a field * marked with #[korvu(skip_serializing)]",
    "variant `*` cannot have both #[korvu(serialize_with)] and a field * marked with #[korvu(skip_serializing_if)]",
    "variant `*` cannot have both #[korvu(deserialize_with)] and #[korvu(skip_deserializing)]",
    "variant `*` cannot have both #[korvu(deserialize_with)] and a field * marked with #[korvu(skip_deserializing)]",
    "variant field name `*` conflicts with internal tag",
    "enum tags `*` for type and content conflict with each other",
    "#[korvu(transparent)] is not allowed with #[korvu(from = \"...\")]",
    "#[korvu(transparent)] is not allowed with #[korvu(try_from = \"...\")]",
    "#[korvu(transparent)] is not allowed with #[korvu(into = \"...\")]",
    "#[korvu(transparent)] is not allowed on an enum",
    "#[korvu(transparent)] is not allowed on a unit struct",
    "#[korvu(transparent)] requires struct to have at most one transparent field",
    "#[korvu(transparent)] requires at least one field that is not skipped",
    "#[korvu(transparent)] requires at least one field that is neither skipped nor has a default",
    "#[korvu(from = \"...\")] and #[korvu(try_from = \"...\")] conflict with each other",
    "field identifiers cannot be serialized",
    "variant identifiers cannot be serialized",
    "Korvu does not support const generics yet",
    "cannot deserialize a dynamically sized struct",
    "cannot deserialize when there is a lifetime parameter called 'de",
    // What the syntax layer says of a value that does not parse (a where clause).
    "expected *",
    "unexpected end of input, expected *",
    "unexpected token",
];

/// Whether `text` matches `pattern`, where `*` stands for any text (also empty).
pub fn glob(pattern: &str, text: &str) -> bool {
    let parts: Vec<&str> = pattern.split('*').collect();
    if parts.len() == 1 {
        return pattern == text;
    }
    let mut rest = text;
    if !rest.starts_with(parts[0]) {
        return false;
    }
    rest = &rest[parts[0].len()..];
    for (i, p) in parts.iter().enumerate().skip(1) {
        if i == parts.len() - 1 {
            return rest.ends_with(p) && rest.len() >= p.len();
        }
        match rest.find(p) {
            Some(at) => rest = &rest[at + p.len()..],
            None => return false,
        }
    }
    true
}

pub fn is_reference_message(text: &str) -> bool {
    MESSAGES.iter().any(|p| glob(p, text))
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn rename_rules_follow_the_reference() {
        let cases = [
            ("snake_case", "IOError", "i_o_error"),
            ("camelCase", "IOError", "iOError"),
            ("SCREAMING-KEBAB-CASE", "IOError", "I-O-ERROR"),
            ("kebab-case", "_Foo", "--foo"),
        ];
        for (rule, name, out) in cases {
            assert_eq!(rule_to_variant(rule, name), out, "{} {}", rule, name);
        }
        let cases = [
            ("PascalCase", "a__b", "AB"),
            ("camelCase", "_private", "private"),
            ("kebab-case", "tail_", "tail-"),
            ("UPPERCASE", "mixedCase_name", "MIXEDCASE_NAME"),
            ("PascalCase", "__", ""),
        ];
        for (rule, name, out) in cases {
            assert_eq!(rule_to_field(rule, name), out, "{} {}", rule, name);
        }
    }

    #[test]
    fn static_borrows_count_where_the_body_reads_the_field() {
        let word = |w: &str| Attr::Korvu(vec![Item::Word(w.into())]);
        let field = |name: Option<&str>, attrs: Vec<Attr>| Field { name: name.map(|n| n.into()), ty: Ty::RefStr("static".into()), attrs, vis: Vis::Private };
        let def = |body: Body, attrs: Vec<Attr>| Def { name: "D".into(), body, generics: vec![], where_preds: vec![], attrs, vis: Vis::Private, holes: vec![] };
        let from = Attr::Korvu(vec![Item::NameValue("from".into(), Lit::Str("Via1".into()))]);
        let newtype = |attrs: Vec<Attr>| Body::Struct(Fields::Tuple(vec![field(None, attrs)]));
        let fall_through = Body::Enum(vec![
            Variant { name: "A".into(), fields: Fields::Unit, attrs: vec![], discriminant: None },
            Variant { name: "B".into(), fields: Fields::Tuple(vec![field(None, vec![word("skip_deserializing")])]), attrs: vec![], discriminant: None },
        ]);
        let cases = [
            ("named field", def(Body::Struct(Fields::Named(vec![field(Some("a"), vec![])])), vec![]), true),
            ("skipped named field", def(Body::Struct(Fields::Named(vec![field(Some("a"), vec![word("skip")])])), vec![]), false),
            ("skipped newtype field", def(newtype(vec![word("skip")]), vec![]), true),
            ("skipped newtype field read through `from`", def(newtype(vec![word("skip")]), vec![from]), false),
            ("skipped fall-through field", def(fall_through, vec![word("field_identifier")]), true),
        ];
        for (what, d, expected) in cases {
            let unit = Unit { seed: 0, defs: vec![d.clone()] };
            let r = read(&unit, &d, Derive::Deserialize);
            assert!(r.errors.is_empty(), "{}: {:?}", what, r.errors);
            assert_eq!(reads_static(&d, &r), expected, "{}", what);
        }
    }

    #[test]
    fn globs_match_messages_with_holes() {
        assert!(glob("duplicate korvu attribute `*`", "duplicate korvu attribute `rename`"));
        assert!(glob("field `*` does not have lifetime *", "field `a` does not have lifetime 'b"));
        assert!(!glob("field `*` has no lifetimes to borrow", "field `a` has lifetimes"));
        assert!(glob("a*", "a"));
        assert!(!glob("a*b*c", "acb"));
    }

    #[test]
    fn paths_as_the_generator_writes_them() {
        for p in ["a", "a::b", "::korvu", "self::m::f", "super::f", "crate::u1::f", "Self::f"] {
            assert!(is_path(p), "{}", p);
        }
        for p in ["", "1x", "a::", "a b", "::self", "a::self", "fn"] {
            assert!(!is_path(p), "{}", p);
        }
    }
}
