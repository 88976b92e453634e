//! One unit as a Rust module: the helpers its attributes name, the remote types its remote
//! definitions mirror, the conversion types of `into`, the definitions (written out, or through
//! a `macro_rules!`), and a test that builds a value of every definition (one per variant) and
//! serializes it.
//!
//! The module is self-contained: a fixture is this text. User code must not warn by itself, so
//! every field the user declares is read back by the test, except the fields of a remote
//! definition's local type, which only the generated code may use.

use std::collections::{BTreeMap, BTreeSet};
use std::fmt::Write;

use crate::gen::{params_in, serialized_params};
use crate::lang::{self, Derive, Reading, Tag};
use crate::model::*;

/// What serializing a value is expected to give.
#[derive(Clone, Copy, Debug, PartialEq)]
pub enum Expect {
    Ok,
    Err,
    /// The generator cannot tell; the result is not checked.
    Any,
}

impl Expect {
    fn text(self) -> &'static str {
        match self {
            Expect::Ok => "crate::Expect::Ok",
            Expect::Err => "crate::Expect::Err",
            Expect::Any => "crate::Expect::Any",
        }
    }
    fn and(self, other: Expect) -> Expect {
        match (self, other) {
            (Expect::Err, _) | (_, Expect::Err) => Expect::Err,
            (Expect::Any, _) | (_, Expect::Any) => Expect::Any,
            _ => Expect::Ok,
        }
    }
}

/// What the judge needs to know of an emitted unit.
pub struct Emitted {
    pub text: String,
    /// Per definition: refused by which derives (with the language's reasons).
    pub refused: Vec<Vec<(Derive, Vec<String>)>>,
}

pub struct Emitter<'u> {
    unit: &'u Unit,
    derives: Vec<Derive>,
    readings: Vec<Reading>,
    out: String,
    emitted_helpers: BTreeSet<String>,
}

/// The concrete arguments a test instantiates a definition with.
struct Inst {
    types: BTreeMap<String, Ty>,
    consts: BTreeMap<String, String>,
}

fn inst_of(def: &Def) -> Inst {
    let mut inst = Inst { types: BTreeMap::new(), consts: BTreeMap::new() };
    for p in &def.generics {
        match p {
            Param::Type(n, bounds, _) => {
                let _ = bounds;
                let copy = def.bounds_of(n).iter().any(|b| b == "Copy");
                let t = if copy || n == "T" { Ty::Prim("u8") } else { Ty::Prim("String") };
                inst.types.insert(n.clone(), t);
            }
            Param::Const(n, ty, _) => {
                inst.consts.insert(n.clone(), if *ty == "usize" { "2".into() } else { "true".into() });
            }
            Param::Lifetime(..) => {}
        }
    }
    inst
}

fn concrete_args(def: &Def, inst: &Inst) -> String {
    if def.generics.is_empty() {
        return String::new();
    }
    let parts: Vec<String> = def
        .generics
        .iter()
        .map(|p| match p {
            Param::Lifetime(..) => "'static".to_string(),
            Param::Type(n, _, _) => inst.types[n].print(&Unit::default()),
            Param::Const(n, _, _) => inst.consts[n].clone(),
        })
        .collect();
    format!("<{}>", parts.join(", "))
}

/// The kind of a helper, read from the last segment of its path (`ser_same_3` is `ser_same`).
fn helper_kind(path: &str) -> (String, String) {
    let last = path.rsplit("::").next().unwrap_or(path).to_string();
    let kind = last.rsplit_once('_').map(|(k, _)| k.to_string()).unwrap_or_default();
    (kind, last)
}

fn in_helpers(path: &str) -> bool {
    path.starts_with("helpers::") || path.starts_with("self::helpers::")
}

impl<'u> Emitter<'u> {
    pub fn new(unit: &'u Unit, derives: &[Derive]) -> Emitter<'u> {
        let readings = unit.defs.iter().map(|d| lang::read(unit, d, Derive::Serialize)).collect();
        Emitter { unit, derives: derives.to_vec(), readings, out: String::new(), emitted_helpers: BTreeSet::new() }
    }

    fn de(&self) -> bool {
        self.derives.contains(&Derive::Deserialize)
    }

    pub fn emit(mut self, module: &str) -> Emitted {
        let unit = self.unit;
        let refused: Vec<Vec<(Derive, Vec<String>)>> = unit
            .defs
            .iter()
            .map(|d| {
                derives_of(unit, d, &self.derives)
                    .into_iter()
                    .map(|k| (k, lang::read(unit, d, k).errors))
                    .filter(|(_, e)| !e.is_empty())
                    .collect()
            })
            .collect();
        let _ = writeln!(self.out, "mod {} {{", module);
        let _ = writeln!(self.out, "    // seed {:#018x}", unit.seed);
        self.prelude();
        let mut helpers_mod = String::new();
        let mut top = String::new();
        for (di, def) in unit.defs.iter().enumerate() {
            self.helpers_of(di, def, &mut top, &mut helpers_mod);
        }
        self.out += &top;
        if !helpers_mod.is_empty() {
            self.out += "    mod helpers {\n        #[allow(unused_imports)]\n        use super::*;\n";
            self.out += &helpers_mod;
            self.out += "    }\n";
        }
        for (di, def) in unit.defs.iter().enumerate() {
            self.remote_module(di, def);
            let remote = self.readings[di].cont.remote.clone();
            self.conversions(def, remote);
        }
        for (di, def) in unit.defs.iter().enumerate() {
            self.definition(di, def);
            self.probes(di, def, &refused[di]);
        }
        self.test(&refused);
        self.out += "}\n";
        Emitted { text: self.out, refused }
    }

    fn prelude(&mut self) {
        let unit = self.unit;
        let mut texts = String::new();
        for d in &unit.defs {
            texts += &Printer::new(unit, &[]).def(d, "", "");
        }
        let uses_tr = unit.defs.iter().any(|d| d.generics.iter().any(|p| matches!(p, Param::Type(_, b, _) if b.iter().any(|b| b == "Tr"))) || d.where_preds.iter().any(|w| w.contains("Tr")));
        if uses_tr {
            self.out += "    pub trait Tr { type A; }\n";
            for t in ["u8", "String"] {
                let _ = writeln!(self.out, "    impl Tr for {} {{ type A = u16; }}", t);
            }
        }
        if texts.replace("::std::marker::PhantomData", "").contains("PhantomData<") {
            self.out += "    use ::std::marker::PhantomData;\n";
        }
        let paths: BTreeSet<String> = self.readings.iter().filter_map(|r| r.cont.crate_path.clone()).collect();
        if paths.contains("self::rtm") {
            self.out += "    mod rtm { pub use ::korvu::*; }\n";
        }
        if paths.contains("rt") {
            self.out += "    use ::korvu as rt;\n";
        }
    }

    /// Every helper that the attributes of `def` name, each written from the field or variant
    /// it is named on.
    fn helpers_of(&mut self, di: usize, def: &Def, top: &mut String, helpers: &mut String) {
        // (attributes, types, is a variant, serialize_with used, skip_serializing_if used,
        // deserialize_with used)
        let mut sites: Vec<(Vec<Attr>, Vec<Ty>, bool, bool, bool, bool)> = Vec::new();
        let r = &self.readings[di];
        let rd = lang::read(self.unit, def, Derive::Deserialize);
        match &def.body {
            Body::Struct(fs) => {
                for (fi, f) in fs.list().iter().enumerate() {
                    let u = lang::field_use(def, r, None, fi);
                    let de = lang::field_de_used(def, &rd, None, fi);
                    sites.push((f.attrs.clone(), vec![f.ty.clone()], false, u.ser_with, u.skip_if, de));
                }
            }
            Body::Enum(vs) => {
                for (vi, v) in vs.iter().enumerate() {
                    let tys: Vec<Ty> = v.fields.list().iter().map(|f| f.ty.clone()).collect();
                    let used = r.vars.get(vi).map_or(false, |x| !x.skip_ser);
                    let de = rd.vars.get(vi).map_or(false, |x| !x.skip_de);
                    sites.push((v.attrs.clone(), tys, true, used, false, de));
                    for (fi, f) in v.fields.list().iter().enumerate() {
                        let u = lang::field_use(def, r, Some(vi), fi);
                        let de = lang::field_de_used(def, &rd, Some(vi), fi);
                        sites.push((f.attrs.clone(), vec![f.ty.clone()], false, u.ser_with, u.skip_if, de));
                    }
                }
            }
            Body::Union(_) => {}
        }
        for (attrs, tys, variant, ser_used, skip_used, de_used) in sites {
            for a in &attrs {
                let Attr::Korvu(items) = a else { continue };
                for it in items {
                    let Item::NameValue(k, l) = it else { continue };
                    let Some(path) = l.as_str() else { continue };
                    if !lang::is_path(path) {
                        continue;
                    }
                    let (kind, name) = helper_kind(path);
                    let wanted = match k.as_str() {
                        "skip_serializing_if" | "serialize_with" | "with" => true,
                        "deserialize_with" | "default" => self.de(),
                        _ => false,
                    };
                    if !wanted || !self.emitted_helpers.insert(name.clone()) {
                        continue;
                    }
                    let ok = self.readings[di].errors.is_empty() && rd.errors.is_empty();
                    let used = match k.as_str() {
                        "skip_serializing_if" => skip_used,
                        "serialize_with" => ser_used,
                        "with" => ser_used && (!self.de() || de_used),
                        "deserialize_with" => de_used,
                        _ => false,
                    } && ok;
                    let used_de = de_used && ok;
                    let text = self.helper(di, def, &kind, &name, &tys, variant, used, used_de);
                    if text.is_empty() {
                        continue;
                    }
                    if in_helpers(path) {
                        let text = publish(&text);
                        *helpers += &indent(&text, "        ");
                    } else {
                        *top += &indent(&text, "    ");
                    }
                }
            }
        }
        let _ = di;
    }

    /// The generic parameters a helper over `tys` declares: those the types name, with the
    /// definition's bounds on them; `ser` adds `Serialize` to the parameters serialized.
    fn helper_generics(&self, def: &Def, tys: &[Ty], ser: bool) -> (String, String) {
        let mut names = BTreeSet::new();
        for t in tys {
            names.extend(params_in(self.unit, def, t));
            // `Self` is written as the definition's type with all its parameters.
            if t.mentions_self() {
                names.extend(def.generics.iter().map(|p| p.name().to_string()));
            }
        }
        // Lifetimes named in the bounds of what is kept are kept too.
        for p in &def.generics {
            if names.contains(p.name()) {
                for x in def.bounds_of(p.name()) {
                    if let Some(l) = x.strip_prefix('\'') {
                        names.insert(l.to_string());
                    }
                }
            }
        }
        let tparams: Vec<String> = def.type_params().iter().map(|s| s.to_string()).collect();
        let mut serialized = BTreeSet::new();
        for t in tys {
            serialized.extend(serialized_params(self.unit, t, &tparams));
        }
        let mut parts = Vec::new();
        let mut preds = Vec::new();
        for p in &def.generics {
            if !names.contains(p.name()) {
                continue;
            }
            match p {
                Param::Lifetime(n, b) => {
                    let b: Vec<String> = b.iter().filter(|x| names.contains(*x)).map(|x| format!("'{}", x)).collect();
                    parts.push(if b.is_empty() { format!("'{}", n) } else { format!("'{}: {}", n, b.join(" + ")) });
                }
                Param::Type(n, b, _) => {
                    let mut b: Vec<String> = b.iter().filter(|x| !x.starts_with('\'') || names.contains(x.trim_start_matches('\''))).cloned().collect();
                    if ser && serialized.contains(n) {
                        b.push("::korvu::Serialize".into());
                    }
                    parts.push(if b.is_empty() { n.clone() } else { format!("{}: {}", n, b.join(" + ")) });
                    for w in &def.where_preds {
                        if w.starts_with(&format!("{}:", n)) {
                            preds.push(w.clone());
                        }
                    }
                }
                Param::Const(n, t, _) => parts.push(format!("const {}: {}", n, t)),
            }
        }
        (parts.join(", "), preds.join(", "))
    }

    #[allow(clippy::too_many_arguments)]
    fn helper(&self, di: usize, def: &Def, kind: &str, name: &str, tys: &[Ty], variant: bool, used: bool, used_de: bool) -> String {
        let unit = self.unit;
        let pr = |t: &Ty| t.print(unit).replace("Self", &self_type(def));
        let ser_sig = |ps: &str, wh: &str, args: &str| {
            let g = if ps.is_empty() { "S: ::korvu::Serializer".to_string() } else { format!("{}, S: ::korvu::Serializer", ps) };
            let wh = if wh.is_empty() { String::new() } else { format!(" where {}", wh) };
            format!("fn {}<{}>({}s: S) -> ::std::result::Result<S::Ok, S::Error>{}", name, g, args, wh)
        };
        let args = |prefix: &str| -> String {
            tys.iter().enumerate().map(|(i, t)| format!("{}{}: &{}, ", prefix, i, pr(t))).collect()
        };
        let ser_body = |kind: &str| -> String {
            match kind {
                "ser_same" | "with_same" => {
                    if !variant {
                        "::korvu::Serialize::serialize(v0, s)".to_string()
                    } else if tys.is_empty() {
                        "::korvu::Serializer::serialize_unit(s)".to_string()
                    } else if tys.len() == 1 {
                        "::korvu::Serialize::serialize(v0, s)".to_string()
                    } else {
                        let mut b = format!("let mut t = ::korvu::Serializer::serialize_tuple(s, {})?;", tys.len());
                        for i in 0..tys.len() {
                            let _ = write!(b, " ::korvu::ser::SerializeTuple::serialize_element(&mut t, v{})?;", i);
                        }
                        b + " ::korvu::ser::SerializeTuple::end(t)"
                    }
                }
                "ser_unit" | "with_unit" => {
                    let touch: String = (0..tys.len()).map(|i| format!("let _ = v{}; ", i)).collect();
                    format!("{}::korvu::Serializer::serialize_unit(s)", touch)
                }
                _ => {
                    let touch: String = (0..tys.len()).map(|i| format!("let _ = v{}; ", i)).collect();
                    format!("{}let _ = s; Err(<S::Error as ::korvu::ser::Error>::custom(\"told to fail\"))", touch)
                }
            }
        };
        match kind {
            "skip_never" | "skip_always" => {
                let (ps, wh) = self.helper_generics(def, tys, false);
                let g = if ps.is_empty() { String::new() } else { format!("<{}>", ps) };
                let wh = if wh.is_empty() { String::new() } else { format!(" where {}", wh) };
                format!(
                    "{}fn {}{}(_: &{}) -> bool{} {{ {} }}\n",
                    if used { "" } else { "#[allow(dead_code)]\n" },
                    name,
                    g,
                    pr(&tys[0]),
                    wh,
                    if kind == "skip_never" { "false" } else { "true" }
                )
            }
            "ser_same" | "ser_unit" | "ser_fail" => {
                let (ps, wh) = self.helper_generics(def, tys, kind == "ser_same");
                format!("{}{} {{ {} }}\n", if used { "" } else { "#[allow(dead_code)]\n" }, ser_sig(&ps, &wh, &args("v")), ser_body(kind))
            }
            "with_same" | "with_unit" | "with_fail" => {
                let (ps, wh) = self.helper_generics(def, tys, kind == "with_same");
                let mut m = format!("mod {} {{\n    #[allow(unused_imports)]\n    use super::*;\n", name);
                let sig = ser_sig(&ps, &wh, &args("v")).replacen(&format!("fn {}", name), "fn serialize", 1);
                let _ = writeln!(m, "    {}pub {} {{ {} }}", if used { "" } else { "#[allow(dead_code)] " }, sig, ser_body(kind));
                if self.de() {
                    let de = self.de_helper(def, &kind.replace("with_", "de_"), "deserialize", tys, variant, used_de);
                    let _ = writeln!(m, "    {}", publish(de.trim_end()));
                }
                m += "}\n";
                m
            }
            "de_same" | "de_unit" | "de_fail" => self.de_helper(def, kind, name, tys, variant, used_de),
            "dflt" => {
                let vt = pr(&tys[0]);
                let (ps, wh) = self.helper_generics(def, tys, false);
                let g = if ps.is_empty() { String::new() } else { format!("<{}>", ps) };
                let mut preds: Vec<String> = if wh.is_empty() { vec![] } else { vec![wh] };
                preds.push(format!("{}: ::std::default::Default", vt));
                format!("{}fn {}{}() -> {} where {} {{ ::std::default::Default::default() }}\n", allow(used_de), name, g, vt, preds.join(", "))
            }
            _ => {
                let _ = di;
                String::new()
            }
        }
    }

    /// A `deserialize_with` function: reads the value as its own impl would (`de_same`), reads a
    /// unit and gives the default (`de_unit`), or fails (`de_fail`).
    fn de_helper(&self, def: &Def, kind: &str, name: &str, tys: &[Ty], variant: bool, used: bool) -> String {
        let unit = self.unit;
        let pr = |t: &Ty| t.print(unit).replace("Self", &self_type(def));
        let vt = if !variant || tys.len() == 1 {
            pr(&tys[0])
        } else {
            format!("({})", tys.iter().map(|t| format!("{},", pr(t))).collect::<String>())
        };
        let vt = if variant && tys.is_empty() { "()".to_string() } else { vt };
        let (ps, wh) = self.helper_generics(def, tys, false);
        // `'__de`: the definition may have a lifetime of its own called `'de`.
        let g = if ps.is_empty() { "'__de, D: ::korvu::Deserializer<'__de>".to_string() } else { format!("'__de, {}, D: ::korvu::Deserializer<'__de>", ps) };
        let mut preds: Vec<String> = if wh.is_empty() { vec![] } else { vec![wh] };
        let body = match kind {
            "de_same" => {
                preds.push(format!("{}: ::korvu::Deserialize<'__de>", vt));
                "::korvu::Deserialize::deserialize(d)".to_string()
            }
            "de_unit" => {
                preds.push(format!("{}: ::std::default::Default", vt));
                "<() as ::korvu::Deserialize>::deserialize(d)?; Ok(::std::default::Default::default())".to_string()
            }
            _ => "let _ = d; Err(<D::Error as ::korvu::de::Error>::custom(\"told to fail\"))".to_string(),
        };
        let wh = if preds.is_empty() { String::new() } else { format!(" where {}", preds.join(", ")) };
        format!("{}fn {}<{}>(d: D) -> ::std::result::Result<{}, D::Error>{} {{ {} }}\n", allow(used), name, g, vt, wh, body)
    }

    /// The type a remote definition mirrors, in a module of its own, with getters where the
    /// attributes ask for them (the field is then private to the module).
    fn remote_module(&mut self, di: usize, def: &Def) {
        let Some(remote) = self.readings[di].cont.remote.clone() else { return };
        let getters = getters_of(def, &self.readings[di]);
        // Getters on a definition that mirrors itself read its own fields.
        if remote == def.name {
            for (field, path, used) in &getters {
                let ty = field.ty.print(self.unit);
                let member = field_member(def, field);
                let fname = path.rsplit("::").next().unwrap();
                let g = if def.generics.is_empty() { String::new() } else { def.impl_generics() };
                let _ = writeln!(
                    self.out,
                    "    {}fn {}{}(r: &{}{}) -> {}{} {{ ::std::clone::Clone::clone(&r.{}) }}",
                    allow(*used), fname, g, def.name, def.type_generics(), ty, def.where_clause(), member
                );
            }
            return;
        }
        let module = remote.split("::").next().unwrap().to_string();
        let mut m = format!("    mod {} {{\n        #[allow(unused_imports)]\n        use super::*;\n", module);
        // The remote type is the user's foreign type: what the generated code does not read of
        // it is no fault of the generated code.
        m += if self.de() { "        #[allow(dead_code)]\n        #[derive(Clone, PartialEq, Debug)]\n" } else { "        #[allow(dead_code)]\n        #[derive(Clone)]\n" };
        let g = print_decl_generics(def);
        let wh = def.where_clause();
        for a in &def.attrs {
            if let Attr::Other(o) = a {
                let _ = writeln!(m, "        #[{}]", o);
            }
        }
        match &def.body {
            Body::Struct(fs) => {
                let mut ctor_args = Vec::new();
                let mut ctor_fields = Vec::new();
                match fs {
                    Fields::Named(list) => {
                        let _ = writeln!(m, "        pub struct R{}{} {{", g, wh);
                        for f in list {
                            let private = getters.iter().any(|(gf, _, _)| gf == f);
                            let n = f.name.clone().unwrap();
                            let _ = writeln!(m, "            {}{}: {},", if private { "" } else { "pub " }, n, f.ty.print(self.unit));
                            ctor_args.push(format!("f{}: {}", ctor_args.len(), f.ty.print(self.unit)));
                            ctor_fields.push(format!("{}: f{}", n, ctor_fields.len()));
                        }
                        m += "        }\n";
                    }
                    Fields::Tuple(list) => {
                        let parts: Vec<String> = list
                            .iter()
                            .map(|f| {
                                let private = getters.iter().any(|(gf, _, _)| gf == f);
                                format!("{}{}", if private { "" } else { "pub " }, f.ty.print(self.unit))
                            })
                            .collect();
                        let _ = writeln!(m, "        pub struct R{}({}){};", g, parts.join(", "), wh);
                        for (i, f) in list.iter().enumerate() {
                            ctor_args.push(format!("f{}: {}", i, f.ty.print(self.unit)));
                            ctor_fields.push(format!("f{}", i));
                        }
                    }
                    Fields::Unit => {
                        let _ = writeln!(m, "        pub struct R{}{};", g, wh);
                    }
                }
                let ig = def.impl_generics();
                let tg = def.type_generics();
                let body = match fs {
                    Fields::Named(_) => format!("R {{ {} }}", ctor_fields.join(", ")),
                    Fields::Tuple(_) => format!("R({})", ctor_fields.join(", ")),
                    Fields::Unit => "R".to_string(),
                };
                let _ = writeln!(m, "        impl{} R{}{} {{", ig, tg, wh);
                let _ = writeln!(m, "            pub fn new({}) -> Self {{ {} }}", ctor_args.join(", "), body);
                for (f, path, used) in &getters {
                    let fname = path.rsplit("::").next().unwrap();
                    if path.contains("::R::") {
                        let member = field_member(def, f);
                        let _ = writeln!(m, "            {}pub fn {}(&self) -> {} {{ ::std::clone::Clone::clone(&self.{}) }}", allow(*used), fname, f.ty.print(self.unit), member);
                    }
                }
                m += "        }\n";
                if self.de() && !getters.is_empty() {
                    // A remote type with private fields is built from the local one.
                    let parts: Vec<String> = fs.list().iter().enumerate().map(|(i, f)| format!("l.{}", f.name.clone().unwrap_or_else(|| i.to_string()))).collect();
                    let _ = writeln!(m, "        impl{} ::std::convert::From<super::{}{}> for R{}{} {{ fn from(l: super::{}{}) -> Self {{ R::new({}) }} }}", ig, def.name, tg, tg, wh, def.name, tg, parts.join(", "));
                }
                for (f, path, used) in &getters {
                    let fname = path.rsplit("::").next().unwrap();
                    if !path.contains("::R::") {
                        let member = field_member(def, f);
                        let _ = writeln!(m, "        {}pub fn {}{}(r: &R{}) -> {}{} {{ ::std::clone::Clone::clone(&r.{}) }}", allow(*used), fname, ig, tg, f.ty.print(self.unit), wh, member);
                    }
                }
            }
            Body::Enum(vs) => {
                let _ = writeln!(m, "        pub enum R{}{} {{", g, wh);
                for v in vs {
                    let fields = match &v.fields {
                        Fields::Unit => String::new(),
                        Fields::Tuple(list) => format!("({})", list.iter().map(|f| f.ty.print(self.unit)).collect::<Vec<_>>().join(", ")),
                        Fields::Named(list) => format!(
                            " {{ {} }}",
                            list.iter().map(|f| format!("{}: {}", f.name.clone().unwrap(), f.ty.print(self.unit))).collect::<Vec<_>>().join(", ")
                        ),
                    };
                    let _ = writeln!(m, "            {}{},", v.name, fields);
                }
                m += "        }\n";
            }
            Body::Union(_) => {}
        }
        m += "    }\n";
        self.out += &m;
    }

    fn conversions(&mut self, def: &Def, remote: Option<String>) {
        // A remote derive converts the remote type.
        let source = match remote {
            Some(r) if r != def.name => format!("{}{}", r, def.type_generics()),
            _ => format!("{}{}", def.name, def.type_generics()),
        };
        let items = container_items(def);
        let (ig, wh) = (def.impl_generics(), def.where_clause());
        for it in items {
            let Item::NameValue(k, l) = it else { continue };
            let Some(t) = l.as_str() else { continue };
            if !(t.starts_with("Via") || t.starts_with("viadflt")) || !self.emitted_helpers.insert(t.to_string()) {
                continue;
            }
            if k == "default" && self.de() {
                // The container default of a struct without type parameters.
                let name = t.rsplit("::").next().unwrap();
                let _ = writeln!(self.out, "    #[allow(dead_code)]\n    fn {}{}() -> {}{} {{ ::std::default::Default::default() }}", name, ig, source, wh);
                continue;
            }
            if (k == "from" || k == "try_from") && self.de() {
                let _ = writeln!(self.out, "    struct {}(u8);", t);
                let _ = writeln!(self.out, "    impl<'de> ::korvu::Deserialize<'de> for {} {{ fn deserialize<D: ::korvu::Deserializer<'de>>(d: D) -> ::std::result::Result<Self, D::Error> {{ <u8 as ::korvu::Deserialize>::deserialize(d).map({}) }} }}", t, t);
                if k == "from" {
                    let _ = writeln!(self.out, "    impl{} ::std::convert::From<{}> for {}{} {{ fn from(v: {}) -> Self {{ ::std::panic!(\"converted from {{}}\", v.0) }} }}", ig, t, source, wh, t);
                } else {
                    let _ = writeln!(self.out, "    impl{} ::std::convert::TryFrom<{}> for {}{} {{ type Error = ::std::string::String; fn try_from(v: {}) -> ::std::result::Result<Self, ::std::string::String> {{ Err(::std::format!(\"refused {{}}\", v.0)) }} }}", ig, t, source, wh, t);
                }
                continue;
            }
            if k != "into" {
                continue;
            }
            let _ = writeln!(self.out, "    struct {}(u8);", t);
            let _ = writeln!(self.out, "    impl ::korvu::Serialize for {} {{ fn serialize<S: ::korvu::Serializer>(&self, s: S) -> ::std::result::Result<S::Ok, S::Error> {{ ::korvu::Serializer::serialize_u8(s, self.0) }} }}", t);
            let _ = writeln!(
                self.out,
                "    impl{} ::std::convert::From<{}> for {}{} {{ fn from(_: {}) -> {} {{ {}(7) }} }}",
                def.impl_generics(),
                source,
                t,
                def.where_clause(),
                source,
                t,
                t
            );
        }
    }

    fn derives_for(&self, di: usize, def: &Def) -> String {
        let mut d: Vec<String> = derives_of(self.unit, def, &self.derives).iter().map(|k| format!("::korvu_derive::{}", k.name())).collect();
        let packed = lang::is_packed(&def.attrs);
        let union = matches!(def.body, Body::Union(_));
        d.push("Clone".into());
        if union || packed {
            d.push("Copy".into());
        }
        if self.de() && !union {
            // What reading a value back is compared with.
            d.push("PartialEq".into());
            d.push("Debug".into());
        }
        if self.de() && self.readings[di].cont.default != lang::Dflt::None && matches!(def.body, Body::Struct(Fields::Named(_))) {
            d.push("Default".into());
        }
        d.join(", ")
    }

    /// For each derive the language refuses on this definition, a hand-written impl of the same
    /// trait and an inherent function of the same name: an impl or remote function that the
    /// derive emitted after all would conflict with them.
    fn probes(&mut self, di: usize, def: &Def, refused: &[(Derive, Vec<String>)]) {
        let (ig, tg, wh) = (def.impl_generics(), def.type_generics(), def.where_clause());
        let de_ig = if def.generics.is_empty() { "<'__de>".to_string() } else { format!("<'__de, {}", &ig[1..]) };
        for (d, _) in refused {
            let _ = writeln!(self.out, "    // The language refuses `{}` here: no impl of the derive may exist beside this one.", d.name());
            match d {
                Derive::Serialize => {
                    let _ = writeln!(self.out, "    impl{} ::korvu::Serialize for {}{}{} {{ fn serialize<S: ::korvu::Serializer>(&self, _: S) -> ::std::result::Result<S::Ok, S::Error> {{ ::std::unimplemented!() }} }}", ig, def.name, tg, wh);
                    let _ = writeln!(self.out, "    impl{} {}{}{} {{ #[allow(dead_code)] fn serialize() {{}} }}", ig, def.name, tg, wh);
                }
                Derive::Deserialize => {
                    let _ = writeln!(self.out, "    impl{} ::korvu::Deserialize<'__de> for {}{}{} {{ fn deserialize<D: ::korvu::Deserializer<'__de>>(_: D) -> ::std::result::Result<Self, D::Error> {{ ::std::unimplemented!() }} }}", de_ig, def.name, tg, wh);
                    let _ = writeln!(self.out, "    impl{} {}{}{} {{ #[allow(dead_code)] fn deserialize() {{}} }}", ig, def.name, tg, wh);
                }
            }
        }
        let _ = di;
    }

    fn definition(&mut self, di: usize, def: &Def) {
        let derives = self.derives_for(di, def);
        if def.holes.is_empty() {
            let text = Printer::new(self.unit, &[]).def(def, &derives, "    ");
            self.out += &text;
            return;
        }
        let mut p = Printer::new(self.unit, &def.holes);
        let text = p.def(def, &derives, "        ");
        let matcher: Vec<String> = p.holes.iter().enumerate().map(|(i, (k, _))| format!("$x{}:{}", i, k)).collect();
        let args: Vec<String> = p.holes.iter().map(|(_, t)| t.clone()).collect();
        let mac = format!("def_{}", def.name.to_lowercase());
        // Every argument is followed by a comma: an empty `vis` fragment cannot be the last
        // thing matched, and a comma may follow every fragment kind.
        let matcher: String = matcher.iter().map(|m| format!("{},", m)).collect();
        let args: String = args.iter().map(|a| format!("{},", a)).collect();
        let _ = writeln!(self.out, "    macro_rules! {} {{\n        ({}) => {{\n{}        }};\n    }}", mac, matcher, text);
        let _ = writeln!(self.out, "    {}!({});", mac, args);
    }

    fn test(&mut self, refused: &[Vec<(Derive, Vec<String>)>]) {
        let unit = self.unit;
        self.out += "    #[test]\n    fn values() {\n";
        for (di, def) in unit.defs.iter().enumerate() {
            let inst = inst_of(def);
            let r = &self.readings[di];
            let derives = derives_of(unit, def, &self.derives);
            let accepted = refused[di].is_empty();
            let ser = accepted && derives.contains(&Derive::Serialize);
            let de = accepted && derives.contains(&Derive::Deserialize);
            let remote = r.cont.remote.clone();
            let tyargs = concrete_args(def, &inst);
            let values = values_of(unit, def, &inst, remote.as_deref());
            if values.is_empty() {
                // An enum without variants has no value; its type is still used.
                let _ = writeln!(self.out, "        let _ = ::std::mem::size_of::<{}{}>();", def.name, tyargs);
            }
            let union = matches!(def.body, Body::Union(_));
            let ty = match &remote {
                Some(p) => format!("{}{}", p, tyargs),
                None => format!("{}{}", def.name, tyargs),
            };
            // A remote derive's functions are read back in any case, or they go unused; a
            // local type with a conversion is not (what it writes is the other type).
            let reads_back = ser && de && r.cont.from.is_none() && (remote.is_some() || r.cont.into.is_none());
            if remote.is_some() && (reads_back || de) && !values.is_empty() {
                // A remote derive's functions, made impls of wrappers the format can take.
                if reads_back {
                    let _ = writeln!(self.out, "        struct Sw{}<'x>(&'x {});", di, ty);
                    let _ = writeln!(self.out, "        impl<'x> ::korvu::Serialize for Sw{}<'x> {{ fn serialize<S: ::korvu::Serializer>(&self, s: S) -> ::std::result::Result<S::Ok, S::Error> {{ {}::serialize(self.0, s) }} }}", di, def.name);
                }
                if de {
                    let _ = writeln!(self.out, "        #[derive(PartialEq, Debug)]\n        struct Dw{}({});", di, ty);
                    let _ = writeln!(self.out, "        impl ::korvu::Deserialize<'static> for Dw{} {{ fn deserialize<D: ::korvu::Deserializer<'static>>(d: D) -> ::std::result::Result<Self, D::Error> {{ {}::deserialize(d).map(Dw{}) }} }}", di, def.name, di);
                }
            }
            for (vi, (expr, expect)) in values.iter().enumerate() {
                let var = format!("v{}_{}", di, vi);
                let _ = writeln!(self.out, "        let {}: {} = {};", var, ty, expr);
                let lossless = ser && de && *expect == Expect::Ok && round_trips(unit, def, vi, 0);
                match &remote {
                    Some(_) => {
                        if ser {
                            let _ = writeln!(self.out, "        crate::ser_fn(|s| {}::serialize(&{}, s), {});", def.name, var, expect.text());
                        }
                        if reads_back {
                            if lossless {
                                let _ = writeln!(self.out, "        assert_eq!(crate::read_back::<Dw{}, _>(&Sw{}(&{})).map(|w| w.0), Ok({}.clone()), \"read back\");", di, di, var, var);
                            } else {
                                let _ = writeln!(self.out, "        let _ = crate::read_back::<Dw{}, _>(&Sw{}(&{}));", di, di, var);
                            }
                        }
                        if de && !reads_back {
                            // Read from a name: a remote identifier enum reads nothing else, and
                            // with `from` the name is no value of the source type, so the
                            // conversion (which panics) never runs while the function is used.
                            let _ = writeln!(self.out, "        let _ = crate::read_back::<Dw{}, _>(&\"A\");", di);
                        }
                        if !ser && !reads_back {
                            let _ = writeln!(self.out, "        let _ = &{};", var);
                        }
                    }
                    None => {
                        if ser && !union {
                            let _ = writeln!(self.out, "        crate::ser(&{}, {});", var, expect.text());
                        }
                        // A value converted on one side reads nothing meaningful back.
                        let from = r.cont.from.is_some() || r.cont.into.is_some();
                        if ser && de && !union && !from {
                            if lossless {
                                let _ = writeln!(self.out, "        crate::round_trip(&{});", var);
                            } else {
                                let _ = writeln!(self.out, "        let _ = crate::read_back::<{}, _>(&{});", ty, var);
                            }
                        } else if de && !union && r.cont.identifier != lang::Ident::No {
                            // Read from a name: an identifier enum reads nothing else.
                            let _ = writeln!(self.out, "        let _ = crate::read_back::<{}, _>(&\"A\");", ty);
                        }
                    }
                }
                if remote.as_deref().map_or(true, |p| p == def.name) {
                    let touch = touch_of(def, vi);
                    if !touch.is_empty() {
                        let _ = writeln!(self.out, "        {}", touch.replace("$v", &var));
                    }
                }
            }
        }
        self.out += "    }\n";
    }
}

/// Whether value `vi` of `def` (the struct, or that variant) reads back equal to itself: every
/// part is written and read the same way, and every name written is a name read. Anything the
/// generator cannot vouch for is left out (it is still serialized and read, unchecked).
fn round_trips(unit: &Unit, def: &Def, vi: usize, depth: usize) -> bool {
    if depth > 4 {
        return false;
    }
    let rs = lang::read(unit, def, Derive::Serialize);
    let rd = lang::read(unit, def, Derive::Deserialize);
    if !rs.errors.is_empty() || !rd.errors.is_empty() || rs.cont.identifier != lang::Ident::No {
        return false;
    }
    let c = &rs.cont;
    if c.into.is_some() || c.from.is_some() || c.try_from.is_some() || rs.vars.iter().any(|v| v.other) {
        return false;
    }
    // A struct's own tag is one more entry: refused as unknown, or taken by a flattened map.
    if matches!(c.tag, Tag::Internal(_)) && !def.is_enum() && (c.deny_unknown_fields || rs.fields[0].iter().any(|f| f.flatten)) {
        return false;
    }
    let same = |p: &Option<String>| p.as_deref().map_or(true, |p| p.contains("same"));
    let (fields, fs_ser, fs_de): (&Fields, &[lang::Fld], &[lang::Fld]) = match &def.body {
        Body::Struct(fs) => (fs, &rs.fields[0], &rd.fields[0]),
        Body::Enum(vs) => {
            let (vs_ser, vs_de) = (&rs.vars[vi], &rd.vars[vi]);
            if vs_ser.skip_ser || vs_de.skip_de || !same(&vs_ser.ser_with) || !same(&vs_de.de_with) {
                return false;
            }
            // A variant's own functions write and read its content in a form of their own:
            // only the two together keep the value.
            if vs_ser.ser_with.is_some() != vs_de.de_with.is_some() {
                return false;
            }
            if !vs_de.de_names.contains(&vs_ser.ser_name) {
                return false;
            }
            for (j, o) in rd.vars.iter().enumerate() {
                if j != vi && !o.skip_de && o.de_names.intersection(&vs_de.de_names).next().is_some() {
                    return false;
                }
            }
            if c.tag == Tag::Untagged && (0..vi).any(|j| !rd.vars[j].skip_de) {
                return false;
            }
            if let (Tag::Internal(tag), true) = (&c.tag, vs[vi].fields.is_newtype()) {
                // The tag is one more entry beside the content's own fields.
                let ok = match &vs[vi].fields.list()[0].ty {
                    Ty::Named(i, _) => {
                        let inner = lang::read(unit, &unit.defs[*i], Derive::Serialize);
                        crate::gen::serializes_as_struct(unit, *i)
                            && !inner.fields[0].iter().any(|f| &f.ser_name == tag)
                            && !matches!(&inner.cont.tag, Tag::Internal(t) if t == tag)
                    }
                    Ty::Map(k, _) => **k == Ty::Prim("String"),
                    _ => false,
                };
                if !ok {
                    return false;
                }
            }
            (&vs[vi].fields, &rs.fields[vi], &rd.fields[vi])
        }
        Body::Union(_) => return false,
    };
    if c.transparent && fields.list().iter().filter(|f| !matches!(f.ty, Ty::Phantom(..))).count() > 1 {
        return false;
    }
    let mut names: Vec<std::collections::BTreeSet<String>> = Vec::new();
    let mut flattened = 0;
    // The fields of a flattened struct sit beside the outer ones: their names count too.
    for ((f, a), _) in fields.list().iter().zip(fs_ser).zip(fs_de) {
        if let (true, Ty::Named(i, _)) = (a.flatten, &f.ty) {
            let inner = lang::read(unit, &unit.defs[*i], Derive::Deserialize);
            for g in inner.fields.iter().flatten() {
                names.push(g.de_aliases());
            }
        }
    }
    for ((f, a), b) in fields.list().iter().zip(fs_ser).zip(fs_de) {
        // A field skipped on one side only is missing, or left over, on the other.
        let phantom = matches!(f.ty, Ty::Phantom(..));
        let not_written = a.skip_ser || a.skip_if.as_deref().map_or(false, |p| p.contains("skip_always"));
        let skipped = not_written && b.skip_de;
        // Only a named field may be left out on both sides: in a tuple the positions move, and
        // a newtype variant's skipped field changes what its representation writes.
        if (not_written || b.skip_de) && !(skipped && phantom && fields.is_named()) {
            return false;
        }
        if !same(&a.ser_with) || !same(&b.de_with) {
            return false;
        }
        if a.flatten {
            flattened += 1;
            let ok = match &f.ty {
                Ty::Named(i, _) => crate::gen::serializes_as_struct(unit, *i) && round_trips(unit, &unit.defs[*i], 0, depth + 1),
                Ty::Map(k, v) => **k == Ty::Prim("String") && type_round_trips(unit, v, depth),
                _ => false,
            };
            if !ok || flattened > 1 {
                return false;
            }
            continue;
        }
        if skipped {
            continue;
        }
        let de_names = b.de_aliases();
        if fields.is_named() && !de_names.contains(&a.ser_name) {
            return false;
        }
        if let Tag::Internal(t) | Tag::Adjacent(t, _) = &c.tag {
            if fields.is_named() && (de_names.contains(t) || &a.ser_name == t) {
                return false;
            }
        }
        names.push(de_names);
        if !type_round_trips(unit, &f.ty, depth) {
            return false;
        }
    }
    for (i, n) in names.iter().enumerate() {
        if names[..i].iter().any(|m| m.intersection(n).next().is_some()) {
            return false;
        }
    }
    true
}

fn type_round_trips(unit: &Unit, ty: &Ty, depth: usize) -> bool {
    match ty {
        Ty::Named(i, _) => {
            let d = &unit.defs[*i];
            let r = lang::read(unit, d, Derive::Serialize);
            let vi = match &d.body {
                Body::Enum(vs) => first_variant(&r, vs.len()),
                _ => 0,
            };
            round_trips(unit, d, vi, depth + 1)
        }
        Ty::Option(t) | Ty::Vec(t) | Ty::Box(t) | Ty::Array(t, _) => t.mentions_self() || type_round_trips(unit, t, depth),
        Ty::Map(_, v) => v.mentions_self() || type_round_trips(unit, v, depth),
        Ty::Tuple(ts) => ts.iter().all(|t| type_round_trips(unit, t, depth)),
        Ty::Ref(..) | Ty::SelfTy => false,
        _ => true,
    }
}

/// The derives a definition gets: identifier enums only deserialize.
pub fn derives_of(unit: &Unit, def: &Def, derives: &[Derive]) -> Vec<Derive> {
    let ident = lang::read(unit, def, Derive::Serialize).cont.identifier != lang::Ident::No;
    derives.iter().copied().filter(|d| !(ident && *d == Derive::Serialize && derives.contains(&Derive::Deserialize))).collect()
}

/// The helper's item made `pub`, after its attribute if it has one.
fn publish(text: &str) -> String {
    const ALLOW: &str = "#[allow(dead_code)]";
    match text.strip_prefix(ALLOW) {
        Some(rest) => format!("{} pub {}", ALLOW, rest.trim_start()),
        None => format!("pub {}", text),
    }
}

fn indent(text: &str, by: &str) -> String {
    text.lines().map(|l| format!("{}{}\n", by, l)).collect()
}

fn self_type(def: &Def) -> String {
    format!("{}{}", def.name, def.type_generics())
}

fn print_decl_generics(def: &Def) -> String {
    // The remote type restates the parameters with their bounds; defaults are not needed.
    def.impl_generics()
}

fn container_items(def: &Def) -> Vec<Item> {
    container_items_of(&def.attrs)
}

fn container_items_of(attrs: &[Attr]) -> Vec<Item> {
    attrs
        .iter()
        .filter_map(|a| match a {
            Attr::Korvu(items) => Some(items.clone()),
            _ => None,
        })
        .flatten()
        .collect()
}

/// The getters of a remote struct's fields: the field, the path, and whether the derive calls it.
fn getters_of(def: &Def, r: &Reading) -> Vec<(Field, String, bool)> {
    let mut out = Vec::new();
    if let Body::Struct(fs) = &def.body {
        for (fi, f) in fs.list().iter().enumerate() {
            for it in container_items_of(&f.attrs) {
                if let Item::NameValue(k, l) = it {
                    if let (true, Some(p)) = (k == "getter", l.as_str()) {
                        if lang::is_path(p) {
                            let used = r.errors.is_empty() && !r.cont.transparent && lang::field_use(def, r, None, fi).written;
                            out.push((f.clone(), p.to_string(), used));
                        }
                    }
                }
            }
        }
    }
    out
}

fn allow(used: bool) -> &'static str {
    if used {
        ""
    } else {
        "#[allow(dead_code)] "
    }
}

fn field_member(def: &Def, f: &Field) -> String {
    match &f.name {
        Some(n) => n.clone(),
        None => {
            let i = def.all_fields().iter().position(|g| std::ptr::eq(*g, f) || *g == f).unwrap_or(0);
            i.to_string()
        }
    }
}

/// A pattern that reads every field of value number `vi` of `def` (the variant of that index).
fn touch_of(def: &Def, vi: usize) -> String {
    let pat = |path: &str, fields: &Fields| -> String {
        match fields {
            Fields::Unit => path.to_string(),
            Fields::Tuple(fs) => format!("{}({})", path, (0..fs.len()).map(|i| format!("_f{}", i)).collect::<Vec<_>>().join(", ")),
            Fields::Named(fs) => format!(
                "{} {{ {} }}",
                path,
                fs.iter().enumerate().map(|(i, f)| format!("{}: _f{}", f.name.clone().unwrap(), i)).collect::<Vec<_>>().join(", ")
            ),
        }
    };
    match &def.body {
        Body::Struct(fs) => {
            if matches!(fs, Fields::Unit) {
                return "let _ = $v;".into();
            }
            format!("let {} = $v;", pat(&def.name, fs))
        }
        Body::Enum(vs) => {
            let v = &vs[vi];
            format!("match $v {{ {} => {{}} _ => {{}} }}", pat(&format!("{}::{}", def.name, v.name), &v.fields))
                .replace(" _ => {} }", if vs.len() == 1 { " }" } else { " _ => {} }" })
        }
        Body::Union(fs) => format!("let _ = unsafe {{ $v.{} }};", fs[0].name.clone().unwrap()),
    }
}

/// One value per struct, one per variant, each with what serializing it gives.
fn values_of(unit: &Unit, def: &Def, inst: &Inst, remote: Option<&str>) -> Vec<(String, Expect)> {
    let r = lang::read(unit, def, Derive::Serialize);
    let path = match remote {
        Some(p) if p != def.name => format!("{}", p),
        _ => def.name.clone(),
    };
    let is_remote_ty = matches!(remote, Some(p) if p != def.name);
    match &def.body {
        Body::Struct(fs) => {
            let (expr, e) = struct_value(unit, def, inst, &path, fs, &r, None, is_remote_ty);
            let e = if r.cont.into.is_some() { Expect::Ok } else { e };
            vec![(expr, e)]
        }
        Body::Enum(vs) => vs
            .iter()
            .enumerate()
            .map(|(i, v)| {
                let var = &r.vars[i];
                let vpath = format!("{}::{}", path, v.name);
                let (expr, mut e) = struct_value(unit, def, inst, &vpath, &v.fields, &r, Some(i), false);
                if var.skip_ser {
                    e = Expect::Err;
                } else if let Some(w) = &var.ser_with {
                    e = with_expect(w, Expect::Any);
                    if e == Expect::Any {
                        // Delegating to the fields' own impls.
                        e = v.fields.list().iter().map(|f| value_expect(unit, &f.ty)).fold(Expect::Ok, Expect::and);
                    }
                    if matches!(r.cont.tag, Tag::Internal(_)) {
                        e = e.and(Expect::Any);
                    }
                }
                (expr, e)
            })
            .collect(),
        Body::Union(fs) => {
            let f = &fs[0];
            (vec![(format!("{} {{ {}: {} }}", path, f.name.clone().unwrap(), value(unit, def, inst, &f.ty, 0)), Expect::Any)]).to_vec()
        }
    }
}

fn with_expect(path: &str, same: Expect) -> Expect {
    let (kind, _) = helper_kind(path.trim_end_matches("::serialize"));
    match kind.as_str() {
        "ser_unit" | "with_unit" => Expect::Ok,
        "ser_fail" | "with_fail" => Expect::Err,
        _ => same,
    }
}

#[allow(clippy::too_many_arguments)]
fn struct_value(
    unit: &Unit,
    def: &Def,
    inst: &Inst,
    path: &str,
    fields: &Fields,
    r: &Reading,
    variant: Option<usize>,
    remote_ty: bool,
) -> (String, Expect) {
    let attrs = &r.fields[variant.unwrap_or(0)];
    let tag = variant.map(|_| &r.cont.tag);
    let mut e = Expect::Ok;
    for (fi, (f, a)) in fields.list().iter().zip(attrs).enumerate() {
        e = e.and(field_expect(unit, f, a, &lang::field_use(def, r, variant, fi)));
    }
    if let (Some(Tag::Internal(_)), Fields::Tuple(fs)) = (tag, fields) {
        if fs.len() == 1 && !attrs[0].skip_ser {
            let inner = match &attrs[0].ser_with {
                Some(w) => with_expect(w, shape_expect(unit, &fs[0].ty, Shape::Tagged)),
                None => shape_expect(unit, &fs[0].ty, Shape::Tagged),
            };
            e = e.and(inner);
        }
    }
    let vals: Vec<String> = fields.list().iter().map(|f| value(unit, def, inst, &f.ty, 0)).collect();
    let expr = match fields {
        Fields::Unit => path.to_string(),
        Fields::Tuple(_) if remote_ty => format!("{}::new({})", path, vals.join(", ")),
        Fields::Tuple(_) => format!("{}({})", path, vals.join(", ")),
        Fields::Named(fs) if remote_ty => {
            let _ = fs;
            format!("{}::new({})", path, vals.join(", "))
        }
        Fields::Named(fs) => format!(
            "{} {{ {} }}",
            path,
            fs.iter().zip(&vals).map(|(f, v)| format!("{}: {}", f.name.clone().unwrap(), v)).collect::<Vec<_>>().join(", ")
        ),
    };
    let expr = if remote_ty && matches!(fields, Fields::Unit) && !path.contains("::R::") {
        format!("{}::new()", path)
    } else {
        expr
    };
    (expr, e)
}

fn field_expect(unit: &Unit, f: &Field, a: &lang::Fld, u: &lang::Use) -> Expect {
    if !u.written {
        return Expect::Ok;
    }
    if u.skip_if && a.skip_if.as_deref().map_or(false, |p| p.contains("skip_always")) {
        return Expect::Ok;
    }
    let flatten = a.flatten;
    let own = if flatten { shape_expect(unit, &f.ty, Shape::Flat) } else { value_expect(unit, &f.ty) };
    match (&a.ser_with, u.ser_with) {
        (Some(w), true) => {
            if flatten {
                // A flattened field written by a function: only a map or struct keeps the form.
                match with_expect(w, Expect::Any) {
                    Expect::Any => own,
                    e => e,
                }
            } else {
                with_expect(w, value_expect(unit, &f.ty))
            }
        }
        _ => own,
    }
}

#[derive(Clone, Copy, PartialEq)]
enum Shape {
    /// What a flattened field may be: a struct, a map, a unit, or a wrapper of one.
    Flat,
    /// The content of an internally tagged newtype variant: a struct, a map or a unit.
    Tagged,
}

fn shape_expect(unit: &Unit, ty: &Ty, shape: Shape) -> Expect {
    let inner_ok = |t: &Ty| shape_expect(unit, t, shape);
    match ty {
        Ty::Map(k, v) => {
            if **k == Ty::Prim("String") || matches!(**k, Ty::RefStr(_)) {
                value_expect(unit, v)
            } else {
                Expect::Ok
            }
        }
        Ty::Box(t) | Ty::Ref(_, t) => inner_ok(t),
        Ty::Option(t) if shape == Shape::Flat => {
            if t.mentions_self() {
                Expect::Ok
            } else {
                inner_ok(t)
            }
        }
        Ty::Prim("()") | Ty::Phantom(..) => Expect::Ok,
        Ty::Named(i, _) => {
            let d = &unit.defs[*i];
            let r = lang::read(unit, d, Derive::Serialize);
            if r.cont.into.is_some() || r.cont.transparent {
                return Expect::Any;
            }
            match &d.body {
                Body::Struct(Fields::Named(_)) => value_expect(unit, ty),
                Body::Struct(Fields::Unit) => Expect::Ok,
                Body::Struct(Fields::Tuple(fs)) if fs.len() == 1 => {
                    if shape == Shape::Flat || shape == Shape::Tagged {
                        Expect::Any
                    } else {
                        Expect::Ok
                    }
                }
                // An externally tagged enum writes a variant, which neither form takes; the
                // other representations write what their variant holds.
                Body::Enum(_) if r.cont.tag != Tag::External => Expect::Any,
                _ => Expect::Err,
            }
        }
        Ty::SelfTy => Expect::Any,
        _ => Expect::Err,
    }
}

/// Whether the value the test builds for `ty` serializes without an error.
fn value_expect(unit: &Unit, ty: &Ty) -> Expect {
    match ty {
        Ty::Map(k, v) => {
            if **k == Ty::Prim("String") || matches!(**k, Ty::RefStr(_)) {
                if v.mentions_self() {
                    Expect::Ok
                } else {
                    value_expect(unit, v)
                }
            } else {
                Expect::Ok
            }
        }
        Ty::Option(t) | Ty::Vec(t) if t.mentions_self() => Expect::Ok,
        Ty::Option(t) | Ty::Vec(t) | Ty::Box(t) | Ty::Ref(_, t) => value_expect(unit, t),
        Ty::Array(t, n) => {
            if n == "0" {
                Expect::Ok
            } else {
                value_expect(unit, t)
            }
        }
        Ty::Tuple(ts) => ts.iter().map(|t| value_expect(unit, t)).fold(Expect::Ok, Expect::and),
        Ty::Named(i, _) => {
            let d = &unit.defs[*i];
            let r = lang::read(unit, d, Derive::Serialize);
            let vals = values_of(unit, d, &inst_of(d), None);
            let i = match &d.body {
                Body::Enum(vs) => first_variant(&r, vs.len()),
                _ => 0,
            };
            vals.get(i).map(|v| v.1).unwrap_or(Expect::Any)
        }
        Ty::SelfTy => Expect::Any,
        _ => Expect::Ok,
    }
}

/// A Rust expression of type `ty` (with the test's concrete arguments).
fn value(unit: &Unit, def: &Def, inst: &Inst, ty: &Ty, depth: usize) -> String {
    match ty {
        Ty::Prim(p) => match *p {
            "u8" => "7u8".into(),
            "u16" => "300u16".into(),
            "u32" => "70000u32".into(),
            "u64" => "5000000000u64".into(),
            "i8" => "-7i8".into(),
            "i16" => "-300i16".into(),
            "i32" => "-70000i32".into(),
            "i64" => "-5000000000i64".into(),
            "bool" => "true".into(),
            "char" => "'x'".into(),
            "f64" => "1.5f64".into(),
            "()" => "()".into(),
            "String" => "::std::string::String::from(\"s\")".into(),
            other => format!("<{} as ::std::default::Default>::default()", other),
        },
        Ty::RefStr(_) => "\"str\"".into(),
        Ty::RefBytes(_) => "&[1u8, 2u8][..]".into(),
        Ty::Cow(_, CowOf::Str) => "::std::borrow::Cow::Borrowed(\"cow\")".into(),
        Ty::Cow(_, CowOf::Bytes) => "::std::borrow::Cow::Borrowed(&[3u8][..])".into(),
        Ty::Option(t) if t.mentions_self() => "None".into(),
        Ty::Option(t) => format!("Some({})", value(unit, def, inst, t, depth + 1)),
        Ty::Vec(t) if t.mentions_self() => "::std::vec::Vec::new()".into(),
        Ty::Vec(t) => format!("vec![{}]", value(unit, def, inst, t, depth + 1)),
        Ty::Box(t) => format!("Box::new({})", value(unit, def, inst, t, depth + 1)),
        Ty::Phantom(..) => "::std::marker::PhantomData".into(),
        Ty::Map(k, v) => {
            if v.mentions_self() || !(**k == Ty::Prim("String")) {
                "::std::collections::BTreeMap::new()".into()
            } else {
                format!(
                    "{{ let mut m = ::std::collections::BTreeMap::new(); m.insert({}, {}); m }}",
                    value(unit, def, inst, k, depth + 1),
                    value(unit, def, inst, v, depth + 1)
                )
            }
        }
        Ty::Tuple(ts) if ts.len() == 1 => format!("({},)", value(unit, def, inst, &ts[0], depth + 1)),
        Ty::Tuple(ts) => format!("({})", ts.iter().map(|t| value(unit, def, inst, t, depth + 1)).collect::<Vec<_>>().join(", ")),
        Ty::Array(t, n) => {
            let len: usize = inst.consts.get(n).cloned().unwrap_or_else(|| n.clone()).parse().unwrap_or(0);
            format!("[{}]", (0..len).map(|_| value(unit, def, inst, t, depth + 1)).collect::<Vec<_>>().join(", "))
        }
        Ty::Param(p) => value(unit, def, inst, &inst.types[p].clone(), depth),
        Ty::Assoc(_) => "9u16".into(),
        Ty::Named(i, args) => {
            let d = &unit.defs[*i];
            // The arguments are the user's parameters or concrete types: build from the concrete
            // ones that the user's parameters stand for here.
            let mut sub = inst_of(d);
            for (p, a) in d.generics.iter().zip(args) {
                match p {
                    Param::Type(n, _, _) => {
                        let t = inst.types.get(a).cloned().unwrap_or(if a == "u8" { Ty::Prim("u8") } else { Ty::Prim("String") });
                        sub.types.insert(n.clone(), t);
                    }
                    Param::Const(n, _, _) => {
                        let v = inst.consts.get(a).cloned().unwrap_or_else(|| a.clone());
                        sub.consts.insert(n.clone(), v);
                    }
                    _ => {}
                }
            }
            let vals = values_of_with(unit, d, &sub);
            vals.into_iter().next().unwrap_or_else(|| "unreachable!()".into())
        }
        Ty::SelfTy => "unreachable!()".into(),
        // A reference that lives as long as any lifetime the test chose (`'static`).
        Ty::Ref(_, t) => format!("&*::std::boxed::Box::leak(::std::boxed::Box::new({}))", value(unit, def, inst, t, depth + 1)),
    }
}

/// The variant the test builds when another definition holds this enum: one that serializes
/// without an error, if there is one.
fn first_variant(r: &Reading, n: usize) -> usize {
    (0..n).min_by_key(|&i| r.vars[i].skip_ser || r.vars[i].ser_with.is_some()).unwrap_or(0)
}

fn values_of_with(unit: &Unit, def: &Def, inst: &Inst) -> Vec<String> {
    let r = lang::read(unit, def, Derive::Serialize);
    match &def.body {
        Body::Struct(fs) => vec![struct_value(unit, def, inst, &def.name, fs, &r, None, false).0],
        Body::Enum(vs) if vs.is_empty() => vec![],
        Body::Enum(vs) => {
            let i = first_variant(&r, vs.len());
            vec![struct_value(unit, def, inst, &format!("{}::{}", def.name, vs[i].name), &vs[i].fields, &r, Some(i), false).0]
        }
        Body::Union(_) => vec![],
    }
}
