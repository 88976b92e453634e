//! Random definitions from a seed: structs and enums of every shape, generic parameters, field
//! types from a palette, and the keywords of `#[korvu(...)]` at the three levels with their
//! values. Most definitions are meant to be accepted; a share carries a mistake of the language
//! on purpose (a repeated keyword, a value of the wrong form, a misplaced keyword, ...), and many
//! refused combinations arise by chance. Which is which is decided afterwards by `lang`, never
//! here.
//!
//! Helper functions and modules named by the attributes are not generated here: their paths
//! carry their kind (`ser_same_3`, `skip_never_4`, `with_unit_5`, ...) and the emitter writes
//! each one from the field or variant it is named on.

use std::collections::BTreeSet;

use crate::lang::{self, Derive, Tag};
use crate::model::*;
use crate::rng::Rng;

/// What the runtime stand-in implements, found by compiling probes (see `judge::capabilities`),
/// and which derives are generated.
#[derive(Clone, Debug, Default)]
pub struct Cfg {
    pub caps: BTreeSet<String>,
    pub derives: Vec<Derive>,
    /// Definitions written by `macro_rules!`.
    pub macros: bool,
}

impl Cfg {
    pub fn has(&self, cap: &str) -> bool {
        self.caps.contains(cap)
    }
    pub fn de(&self) -> bool {
        self.derives.contains(&Derive::Deserialize)
    }
}

const FIELD_NAMES: &[&str] = &[
    "a", "b", "value", "first_name", "x1", "long_field_name", "_private", "tail_", "a__b",
    "r#type", "r#match", "kind", "t", "c", "content", "tag", "HTTP", "mixedCase", "id", "n",
];
const VARIANT_NAMES: &[&str] = &[
    "A", "B", "Unit", "VeryTasty", "IOError", "A1B", "X", "Http2", "Lower", "r#Type", "snake_v",
    "Ab", "Kind", "T", "C",
];
const NAMES: &[&str] = &[
    "a", "b", "", "x y", "é", "quote\"d", "back\\slash", "t", "type", "kind", "c", "A", "content",
    "0", "tag",
];
const TAGS: &[&str] = &["type", "t", "kind", "tag"];
const CONTENTS: &[&str] = &["c", "content", "data", "t"];
const BAD_RULES: &[&str] = &["camel", "Lowercase", "none", "snake-case", ""];
const BAD_PATHS: &[&str] = &["", "1x", "a::", "a b", "fn"];
const BAD_WHERE: &[&str] = &["T Clone", "::", "="];
const BAD_LIFETIMES: &[&str] = &["a", "'a 'b", "'a +", "+"];

pub struct Gen<'c> {
    pub rng: Rng,
    cfg: &'c Cfg,
    counter: usize,
}

/// The type parameters in scope and what the definition's own generics offer field types.
struct Scope {
    lifetimes: Vec<String>,
    types: Vec<(String, Vec<String>)>,
    consts: Vec<String>,
    /// The earlier definitions usable as field types.
    usable: Vec<usize>,
    allow_self: bool,
    /// Copy types only (a packed struct's fields are copied out).
    copy_only: bool,
}

impl<'c> Gen<'c> {
    pub fn new(seed: u64, cfg: &'c Cfg) -> Gen<'c> {
        Gen {
            rng: Rng::new(seed),
            cfg,
            counter: 0,
        }
    }

    fn next_id(&mut self) -> usize {
        self.counter += 1;
        self.counter
    }

    fn lit(&mut self, s: &str) -> Lit {
        if self.rng.chance(8) && !s.contains('"') {
            Lit::RawStr(s.to_string())
        } else {
            Lit::Str(s.to_string())
        }
    }

    fn name_value(&mut self, k: &str, v: &str) -> Item {
        let l = self.lit(v);
        Item::NameValue(k.to_string(), l)
    }

    /// A helper's path, in one of the forms a user writes.
    fn helper_path(&mut self, kind: &str) -> String {
        let name = format!("{}_{}", kind, self.next_id());
        match self.rng.weighted(&[6, 1, 2, 1]) {
            0 => name,
            1 => format!("self::{}", name),
            2 => format!("helpers::{}", name),
            _ => format!("self::helpers::{}", name),
        }
    }

    pub fn unit(&mut self, seed: u64) -> Unit {
        let mut unit = Unit { seed, defs: Vec::new() };
        let aux = self.rng.weighted(&[55, 30, 15]);
        for i in 0..=aux {
            let main = i == aux;
            let def = self.def(&unit, i, main);
            unit.defs.push(def);
        }
        unit
    }

    fn scope_of(&self, unit: &Unit, generics: &[Param]) -> Scope {
        let holder = Def { name: String::new(), body: Body::Struct(Fields::Unit), generics: generics.to_vec(), where_preds: vec![], attrs: vec![], vis: Vis::Private, holes: vec![] };
        let mut s = Scope {
            lifetimes: Vec::new(),
            types: Vec::new(),
            consts: Vec::new(),
            usable: Vec::new(),
            allow_self: false,
            copy_only: false,
        };
        for p in generics {
            match p {
                Param::Lifetime(n, _) => s.lifetimes.push(n.clone()),
                Param::Type(n, _, _) => s.types.push((n.clone(), holder.bounds_of(n))),
                Param::Const(n, "usize", _) => s.consts.push(n.clone()),
                Param::Const(..) => {}
            }
        }
        for (i, d) in unit.defs.iter().enumerate() {
            let r = lang::read(unit, d, Derive::Serialize);
            // A type converted on either side reads back as something else.
            let usable = r.errors.is_empty()
                && r.cont.remote.is_none()
                && r.cont.into.is_none()
                && r.cont.from.is_none()
                && r.cont.try_from.is_none()
                && !matches!(&d.body, Body::Enum(vs) if vs.is_empty())
                && d.holes.is_empty()
                && !matches!(d.body, Body::Union(_))
                && (!self.cfg.de() || {
                    // A definition read only from `'static` data cannot be read inside another
                    // that borrows for less.
                    let rd = lang::read(unit, d, Derive::Deserialize);
                    rd.errors.is_empty() && !lang::reads_static(d, &rd)
                });
            if usable {
                s.usable.push(i);
            }
        }
        s
    }

    fn generics(&mut self) -> Vec<Param> {
        let mut ps = Vec::new();
        if self.rng.chance(45) {
            return ps;
        }
        if self.rng.chance(55) {
            // Rarely the lifetime is called `'de`, which reading refuses unless the definition
            // borrows `'static`.
            let name = if self.cfg.de() && self.rng.chance(4) { "de" } else { "a" };
            ps.push(Param::Lifetime(name.into(), vec![]));
            if self.rng.chance(25) {
                ps.push(Param::Lifetime("b".into(), vec![name.into()]));
            }
        }
        let ntypes = self.rng.weighted(&[30, 50, 20]);
        for name in ["T", "U"].iter().take(ntypes) {
            let mut bounds = Vec::new();
            for b in ["Clone", "Default", "PartialEq", "::std::fmt::Debug", "Tr", "::korvu::Serialize", "Copy"] {
                if self.rng.chance(12) {
                    bounds.push(b.to_string());
                }
            }
            if let (Some(Param::Lifetime(l, _)), true) = (ps.first(), self.rng.chance(10)) {
                bounds.push(format!("'{}", l));
            }
            let default = if self.rng.chance(25) {
                Some(if bounds.iter().any(|b| b == "Copy") || self.rng.chance(50) {
                    Ty::Prim("u8")
                } else {
                    Ty::Prim("String")
                })
            } else {
                None
            };
            ps.push(Param::Type(name.to_string(), bounds, default));
        }
        if self.rng.chance(25) {
            let default = if self.rng.chance(30) { Some("2".to_string()) } else { None };
            ps.push(Param::Const("N".into(), "usize", default));
        }
        // Parameters with defaults must come last.
        let mut later_without = false;
        for p in ps.iter_mut().rev() {
            match p {
                Param::Type(_, _, d) => {
                    if later_without {
                        *d = None;
                    }
                    later_without |= d.is_none();
                }
                Param::Const(_, _, d) => {
                    if later_without {
                        *d = None;
                    }
                    later_without |= d.is_none();
                }
                Param::Lifetime(..) => {}
            }
        }
        ps
    }

    fn prim(&mut self, copy_only: bool) -> Ty {
        let mut prims = vec!["u8", "u16", "u32", "u64", "i8", "i16", "i32", "i64", "bool", "char", "f64"];
        if !copy_only {
            prims.extend(["String", "String"]);
        }
        if self.cfg.has("unit") {
            prims.push("()");
        }
        Ty::Prim(*self.rng.pick(&prims))
    }

    fn lifetime(&mut self, s: &Scope) -> String {
        if !s.lifetimes.is_empty() && self.rng.chance(80) {
            self.rng.pick(&s.lifetimes).clone()
        } else {
            "static".to_string()
        }
    }

    /// A type from the palette, at most `depth` constructors deep.
    fn ty(&mut self, unit: &Unit, s: &Scope, depth: usize) -> Ty {
        if s.copy_only {
            return match self.rng.below(4) {
                0 if depth > 0 => Ty::Array(Box::new(self.prim(true)), "2".into()),
                _ => self.prim(true),
            };
        }
        let leaf = depth == 0;
        let w = [
            30,                                                     // prim
            if s.types.is_empty() { 0 } else { 14 },                // param
            6,                                                      // &str
            if self.cfg.has("slice") { 3 } else { 0 },              // &[u8]
            if self.cfg.has("cow_str") { 3 } else { 0 },            // Cow
            if leaf { 0 } else { 8 },                               // Option
            if leaf || !self.cfg.has("vec") { 0 } else { 5 },       // Vec
            if leaf { 0 } else { 4 },                               // Box
            if leaf { 0 } else { 3 },                               // PhantomData
            if leaf { 0 } else { 4 },                               // map
            if leaf { 0 } else { 4 },                               // tuple
            if leaf { 0 } else { 3 },                               // array
            if s.usable.is_empty() { 0 } else { 10 },               // earlier def
            if s.allow_self && !leaf { 3 } else { 0 },              // Self
            if s.types.iter().any(|(_, b)| b.iter().any(|b| b == "Tr")) { 3 } else { 0 },
            if leaf || self.cfg.de() { 0 } else { 2 },              // &T (no impl reads one)
        ];
        match self.rng.weighted(&w) {
            0 => self.prim(false),
            1 => Ty::Param(self.rng.pick(&s.types).0.clone()),
            2 => Ty::RefStr(self.lifetime(s)),
            3 => Ty::RefBytes(self.lifetime(s)),
            4 => {
                let of = if self.cfg.has("cow_bytes") && self.rng.chance(30) { CowOf::Bytes } else { CowOf::Str };
                Ty::Cow(self.lifetime(s), of)
            }
            5 => Ty::Option(Box::new(self.ty(unit, s, depth - 1))),
            6 => Ty::Vec(Box::new(self.ty(unit, s, depth - 1))),
            7 => Ty::Box(Box::new(self.ty(unit, s, depth - 1))),
            8 => {
                let inner = if !s.types.is_empty() && self.rng.chance(60) {
                    Ty::Param(self.rng.pick(&s.types).0.clone())
                } else if !s.lifetimes.is_empty() && self.rng.chance(50) {
                    Ty::RefStr(self.lifetime(s))
                } else {
                    self.ty(unit, s, depth - 1)
                };
                Ty::Phantom(Box::new(inner), self.rng.chance(30))
            }
            9 => {
                let key = if self.rng.chance(85) { Ty::Prim("String") } else { Ty::Prim("u8") };
                Ty::Map(Box::new(key), Box::new(self.ty(unit, s, depth - 1)))
            }
            10 => {
                let n = if self.cfg.has("tuple3") { self.rng.range(1, 3) } else { 2 };
                let n = if n == 1 && !self.cfg.has("tuple1") { 2 } else { n };
                Ty::Tuple((0..n).map(|_| self.ty(unit, s, depth - 1)).collect())
            }
            11 => {
                let len = if !s.consts.is_empty() && self.rng.chance(60) {
                    s.consts[0].clone()
                } else {
                    self.rng.range(0, 3).to_string()
                };
                Ty::Array(Box::new(self.ty(unit, s, depth - 1)), len)
            }
            12 => {
                let i = *self.rng.pick(&s.usable);
                let args = self.args_for(unit, i, s);
                Ty::Named(i, args)
            }
            13 => match self.rng.below(3) {
                0 => Ty::Option(Box::new(Ty::Box(Box::new(Ty::SelfTy)))),
                1 => Ty::Map(Box::new(Ty::Prim("String")), Box::new(Ty::SelfTy)),
                _ if self.cfg.has("vec") => Ty::Vec(Box::new(Ty::SelfTy)),
                _ => Ty::Option(Box::new(Ty::Box(Box::new(Ty::SelfTy)))),
            },
            14 => {
                let with_tr: Vec<&(String, Vec<String>)> =
                    s.types.iter().filter(|(_, b)| b.iter().any(|b| b == "Tr")).collect();
                Ty::Assoc(self.rng.pick(&with_tr).0.clone())
            }
            _ => {
                let inner = self.ty(unit, s, depth - 1);
                let l = self.lifetime(s);
                let generic = {
                    let mut g = false;
                    inner.walk(&mut |t| g |= matches!(t, Ty::Param(_) | Ty::Assoc(_) | Ty::Named(..) | Ty::SelfTy));
                    g || lang::lifetimes_of(&inner).iter().any(|l| l != "static")
                };
                if l == "static" && generic {
                    // `&'static T` would need `T: 'static`.
                    Ty::Box(Box::new(inner))
                } else {
                    Ty::Ref(l, Box::new(inner))
                }
            }
        }
    }

    /// Generic arguments for a use of an earlier definition: the user's own parameters where
    /// their bounds allow it, else concrete ones.
    fn args_for(&mut self, unit: &Unit, i: usize, s: &Scope) -> Vec<String> {
        let mut args = Vec::new();
        // With `'static` for a lifetime, a type argument that is a parameter would have to be
        // `'static` too: such uses take concrete types.
        let static_only = s.lifetimes.is_empty();
        let has_lifetimes = unit.defs[i].generics.iter().any(|p| matches!(p, Param::Lifetime(..)));
        let aux = &unit.defs[i];
        for p in &aux.generics {
            match p {
                Param::Lifetime(..) => {
                    let l = if static_only { "static".to_string() } else { s.lifetimes[0].clone() };
                    args.push(format!("'{}", l))
                }
                Param::Type(name, _, _) => {
                    // An earlier struct with a container default needs `Default` of its
                    // arguments, which no inferred bound gives: such uses are concrete.
                    let mut bounds = aux.bounds_of(name);
                    if needs_default_args(unit, aux) {
                        bounds.push("<never>".into());
                    }
                    let fits: Vec<&(String, Vec<String>)> = s
                        .types
                        .iter()
                        .filter(|(_, b)| bounds.iter().all(|x| x.starts_with('\'') || b.contains(x)))
                        .collect();
                    if !fits.is_empty() && self.rng.chance(60) && !bounds.iter().any(|b| b.starts_with('\'')) && !(static_only && has_lifetimes) {
                        args.push(self.rng.pick(&fits).0.clone());
                    } else {
                        args.push("u8".into());
                    }
                }
                Param::Const(_, ty, _) => {
                    if *ty == "usize" && !s.consts.is_empty() && self.rng.chance(50) {
                        args.push(s.consts[0].clone());
                    } else {
                        args.push(if *ty == "usize" { "2".into() } else { "true".into() });
                    }
                }
            }
        }
        args
    }

    fn def(&mut self, unit: &Unit, index: usize, main: bool) -> Def {
        let kind = self.rng.weighted(&[58, 40, if main { 2 } else { 0 }]);
        let generics = self.generics();
        let mut scope = self.scope_of(unit, &generics);
        let name = format!("Def{}", index);
        let mut def = Def {
            name,
            body: Body::Struct(Fields::Unit),
            generics,
            where_preds: Vec::new(),
            attrs: Vec::new(),
            // An earlier definition may be a field type of a public one.
            vis: if main { self.vis() } else { Vis::Pub },
            holes: Vec::new(),
        };
        let mut citems: Vec<Item> = Vec::new();
        let mut other_attrs: Vec<Attr> = Vec::new();
        match kind {
            0 => {
                let shape = self.rng.weighted(&[60, 15, 15, 10]);
                let packed = shape < 3 && self.rng.chance(4);
                if packed {
                    scope.copy_only = true;
                    other_attrs.push(Attr::Other(
                        self.rng.pick(&["repr(packed)", "repr(C, packed)", "repr(packed(2))"]).to_string(),
                    ));
                    // A packed struct's generic fields would have to be Copy: keep it plain.
                    def.generics.clear();
                    scope = self.scope_of(unit, &def.generics);
                    scope.copy_only = true;
                }
                scope.allow_self = !packed && self.rng.chance(15);
                let remote = !packed && self.rng.chance(10) && !scope.allow_self;
                let transparent = !remote && self.rng.chance(10);
                let (n_named, n_tuple) = (self.rng.range(0, 5), self.rng.choose_len());
                let fields = match shape {
                    0 => Fields::Named(self.fields(unit, &scope, true, n_named, Level::Struct { remote })),
                    1 => Fields::Tuple(self.fields(unit, &scope, false, n_tuple, Level::Struct { remote })),
                    2 => Fields::Tuple(self.fields(unit, &scope, false, 1, Level::Struct { remote })),
                    _ => Fields::Unit,
                };
                def.body = Body::Struct(fields);
                if transparent {
                    self.make_transparent(unit, &mut def, &mut citems);
                }
                if remote {
                    let is_self = self.rng.chance(15);
                    let module = format!("other_{}", def.name.to_lowercase());
                    let path = if is_self { "Self".to_string() } else { format!("{}::R", module) };
                    citems.push(self.name_value("remote", &path));
                    // Getters live beside the remote type, whose fields they read.
                    if let Body::Struct(fs) = &mut def.body {
                        if let Some(list) = fs.list_mut() {
                            for f in list.iter_mut() {
                                for a in f.attrs.iter_mut() {
                                    if let Attr::Korvu(items) = a {
                                        for it in items.iter_mut() {
                                            if let Item::NameValue(k, Lit::Str(v) | Lit::RawStr(v)) = it {
                                                if k == "getter" {
                                                    *v = match (is_self, v.starts_with("get_method")) {
                                                        (true, _) => v.clone(),
                                                        (false, true) => format!("{}::R::{}", module, v),
                                                        (false, false) => format!("{}::{}", module, v),
                                                    };
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                self.container_struct_items(unit, &def, &mut citems);
            }
            1 => {
                let tag = self.choose_tag();
                // An untagged variant holding an option of `Self` takes any content and tries
                // the enum again on the same content, without end: no `Self` there.
                scope.allow_self = tag != Tag::Untagged && self.rng.chance(12);
                let n = self.rng.weighted(&[3, 20, 30, 25, 15, 7]);
                let mut vs = Vec::new();
                let mut names = BTreeSet::new();
                for _ in 0..n {
                    let vname = loop {
                        let v = self.rng.pick(VARIANT_NAMES).to_string();
                        if names.insert(lang::unraw(&v)) {
                            break v;
                        }
                    };
                    vs.push(self.variant(unit, &scope, vname, &tag));
                }
                // A remote enum without variants would leave its functions unused.
                let remote = self.rng.chance(6) && !scope.allow_self && !vs.is_empty();
                if vs.iter().all(|v| matches!(v.fields, Fields::Unit)) && self.rng.chance(20) {
                    for (i, v) in vs.iter_mut().enumerate() {
                        v.discriminant = Some(i as i64 * 2 + 1);
                    }
                }
                if scope.allow_self {
                    // A value must be buildable: the first variant takes no `Self`.
                    if let Some(v) = vs.first_mut() {
                        if v.fields.list().iter().any(|f| f.ty.mentions_self()) {
                            v.fields = Fields::Unit;
                        }
                    }
                }
                def.body = Body::Enum(vs);
                match &tag {
                    Tag::External => {}
                    Tag::Internal(t) => citems.push(self.name_value("tag", t)),
                    Tag::Adjacent(t, c) => {
                        citems.push(self.name_value("tag", t));
                        citems.push(self.name_value("content", c));
                    }
                    Tag::Untagged => citems.push(Item::Word("untagged".into())),
                }
                if remote {
                    citems.push(self.name_value("remote", &format!("other_{}::R", def.name.to_lowercase())));
                }
                if self.rng.chance(4) {
                    let w = if self.rng.chance(50) { "field_identifier" } else { "variant_identifier" };
                    citems.push(Item::Word(w.into()));
                }
                if self.rng.chance(6) {
                    if let Body::Enum(vs) = &mut def.body {
                        if let Some(v) = vs.last_mut() {
                            if matches!(v.fields, Fields::Unit) {
                                v.attrs.push(Attr::Korvu(vec![Item::Word("other".into())]));
                            }
                        }
                    }
                }
            }
            _ => {
                let n = self.rng.range(1, 3);
                let fs = self.fields(unit, &Scope { copy_only: true, ..scope }, true, n, Level::Struct { remote: false });
                def.generics.clear();
                def.body = Body::Union(fs);
            }
        }
        self.container_common_items(&def, &mut citems);
        if citems.iter().any(|i| i.key() == Some("into")) {
            // `into` serializes a clone: the parameters must be `Clone`.
            for p in def.generics.iter_mut() {
                if let Param::Type(_, b, _) = p {
                    if !b.iter().any(|x| x == "Clone" || x == "Copy") {
                        b.push("Clone".into());
                    }
                }
            }
        }
        self.fix_generics(unit, &mut def);
        self.bounds(unit, &mut def, &mut citems);
        if self.rng.chance(12) {
            self.mistake(&mut def, &mut citems);
        }
        def.attrs = self.group(citems);
        def.attrs.extend(other_attrs);
        if self.rng.chance(10) {
            def.attrs.insert(0, Attr::Doc(" A generated definition.".into()));
        }
        self.allow_lints(&mut def);
        if main && self.cfg.macros && self.rng.chance(8) {
            let n = self.rng.range(1, 3);
            for _ in 0..n {
                let k = *self.rng.pick(HOLE_KINDS);
                if !def.holes.contains(&k) {
                    def.holes.push(k);
                }
            }
        }
        def
    }

    /// Whether the stand-in writes the type with its own impl.
    fn writable(&self, ty: &Ty) -> bool {
        let mut ok = true;
        ty.walk(&mut |t| {
            ok &= match t {
                Ty::Vec(_) => self.cfg.has("vec"),
                Ty::RefBytes(_) => self.cfg.has("slice"),
                Ty::Cow(_, CowOf::Str) => self.cfg.has("cow_str"),
                Ty::Cow(_, CowOf::Bytes) => self.cfg.has("cow_bytes"),
                _ => true,
            }
        });
        ok
    }

    fn vis(&mut self) -> Vis {
        match self.rng.weighted(&[60, 20, 15, 5]) {
            0 => Vis::Private,
            1 => Vis::Pub,
            2 => Vis::PubCrate,
            _ => Vis::PubSuper,
        }
    }

    fn choose_tag(&mut self) -> Tag {
        match self.rng.weighted(&[45, 20, 20, 15]) {
            0 => Tag::External,
            1 => Tag::Internal(self.rng.pick(TAGS).to_string()),
            2 => Tag::Adjacent(self.rng.pick(TAGS).to_string(), self.rng.pick(CONTENTS).to_string()),
            _ => Tag::Untagged,
        }
    }

    fn variant(&mut self, unit: &Unit, scope: &Scope, name: String, tag: &Tag) -> Variant {
        let internal = matches!(tag, Tag::Internal(_));
        let shape = self.rng.weighted(&[30, 30, if internal { 2 } else { 20 }, 25]);
        let (n_tuple, n_named) = (self.rng.choose_len(), self.rng.range(0, 4));
        let fields = match shape {
            0 => Fields::Unit,
            1 => {
                let mut fs = self.fields(unit, scope, false, 1, Level::Variant);
                if internal && self.rng.chance(85) {
                    fs[0].ty = self.struct_like(unit, scope);
                    // The attributes fit the new type.
                    let items = self.field_items(unit, scope, &fs[0], false, Level::Variant);
                    fs[0].attrs = self.group(items);
                }
                Fields::Tuple(fs)
            }
            2 => Fields::Tuple(self.fields(unit, scope, false, n_tuple, Level::Variant)),
            _ => Fields::Named(self.fields(unit, scope, true, n_named, Level::Variant)),
        };
        let mut v = Variant { name, fields, attrs: Vec::new(), discriminant: None };
        let mut items = Vec::new();
        if self.rng.chance(15) {
            let n = self.rng.pick(NAMES).to_string();
            items.push(self.rename_item(&n, true));
        }
        if self.rng.chance(8) {
            let n = self.rng.pick(NAMES).to_string();
            items.push(self.name_value("alias", &n));
        }
        if v.fields.is_named() && self.rng.chance(12) {
            items.push(self.rename_all_item());
        }
        match self.rng.weighted(&[88, 4, 4, 4]) {
            1 => items.push(Item::Word("skip".into())),
            2 => items.push(Item::Word("skip_serializing".into())),
            3 => items.push(Item::Word("skip_deserializing".into())),
            _ => {}
        }
        let assoc = v.fields.list().iter().any(|f| { let mut a = false; f.ty.walk(&mut |t| a |= matches!(t, Ty::Assoc(_))); a });
        if !assoc && self.rng.chance(8) {
            // The reading side of `with_same` reads a tuple of the fields: at most four; and a
            // field the stand-in cannot write cannot be written through its own impl.
            let foreign = v.fields.list().iter().any(|f| !self.writable(&f.ty));
            let selfish = v.fields.list().iter().any(|f| f.ty.mentions_self()) || (self.cfg.de() && v.fields.list().len() > 4) || foreign;
            let kinds: &[&str] = if selfish { &["ser_unit", "ser_fail"] } else { &["ser_same", "ser_unit", "ser_fail"] };
            let kind = *self.rng.pick(kinds);
            let unit_ok = v.fields.list().iter().all(|f| has_default(unit, &f.ty) && !mentions_param(&f.ty));
            if self.rng.chance(30) && (kind != "ser_unit" || !self.cfg.de() || unit_ok) {
                let m = self.helper_path(&kind.replace("ser_", "with_"));
                items.push(self.name_value("with", &m));
            } else {
                let p = self.helper_path(kind);
                items.push(self.name_value("serialize_with", &p));
            }
        }
        if self.cfg.de() && !assoc && !items.iter().any(|i| i.key() == Some("with")) && self.rng.chance(6) {
            let selfish = v.fields.list().iter().any(|f| f.ty.mentions_self()) || v.fields.list().len() > 4;
            let all_default = v.fields.list().iter().all(|f| has_default(unit, &f.ty) && !mentions_param(&f.ty));
            let kinds: &[&str] = match (selfish, all_default) {
                (true, _) => &["de_fail"],
                (false, true) => &["de_same", "de_unit", "de_fail"],
                (false, false) => &["de_same", "de_fail"],
            };
            let kind = *self.rng.pick(kinds);
            let p = self.helper_path(kind);
            items.push(self.name_value("deserialize_with", &p));
        }
        let lts = lang::lifetimes_of(&v.fields.list().first().map(|f| f.ty.clone()).unwrap_or(Ty::Prim("u8")));
        if v.fields.is_newtype() && !lts.is_empty() && self.rng.chance(20) {
            if self.rng.chance(50) {
                items.push(Item::Word("borrow".into()));
            } else {
                let all: Vec<String> = lts.iter().map(|l| format!("'{}", l)).collect();
                items.push(self.name_value("borrow", &all.join(" + ")));
            }
        }
        if !items.is_empty() {
            v.attrs = self.group(items);
        }
        if self.rng.chance(5) {
            v.attrs.push(Attr::Doc(" A variant.".into()));
        }
        v
    }

    /// A type that serializes as a struct, a map or a unit: what a flattened field or the
    /// content of an internally tagged newtype variant must be.
    fn struct_like(&mut self, unit: &Unit, scope: &Scope) -> Ty {
        let structs: Vec<usize> = scope
            .usable
            .iter()
            .copied()
            .filter(|&i| serializes_as_struct(unit, i))
            .collect();
        if !structs.is_empty() && self.rng.chance(70) {
            let i = *self.rng.pick(&structs);
            let args = self.args_for(unit, i, scope);
            return Ty::Named(i, args);
        }
        let v = self.ty(unit, &Scope { usable: vec![], allow_self: false, ..clone_scope(scope) }, 1);
        let map = Ty::Map(Box::new(Ty::Prim("String")), Box::new(v));
        if self.rng.chance(20) {
            Ty::Option(Box::new(map))
        } else {
            map
        }
    }

    fn rename_item(&mut self, n: &str, many_de: bool) -> Item {
        match self.rng.weighted(&[70, 30]) {
            0 => self.name_value("rename", n),
            _ => {
                let mut list = Vec::new();
                if self.rng.chance(70) {
                    list.push(self.name_value("serialize", n));
                }
                let dn = self.rng.pick(NAMES).to_string();
                list.push(self.name_value("deserialize", &dn));
                if many_de && self.rng.chance(30) {
                    let dn = self.rng.pick(NAMES).to_string();
                    list.push(self.name_value("deserialize", &dn));
                }
                Item::List("rename".into(), list)
            }
        }
    }

    fn rename_all_item(&mut self) -> Item {
        let bad = self.rng.chance(6);
        let rule = |g: &mut Self| {
            if bad {
                g.rng.pick(BAD_RULES).to_string()
            } else {
                g.rng.pick(lang::RULES).to_string()
            }
        };
        if self.rng.chance(75) {
            let r = rule(self);
            self.name_value("rename_all", &r)
        } else {
            let mut list = Vec::new();
            if self.rng.chance(80) {
                let r = rule(self);
                list.push(self.name_value("serialize", &r));
            }
            if self.rng.chance(60) {
                let r = rule(self);
                list.push(self.name_value("deserialize", &r));
            }
            Item::List("rename_all".into(), list)
        }
    }

    fn fields(&mut self, unit: &Unit, scope: &Scope, named: bool, n: usize, level: Level) -> Vec<Field> {
        let mut out = Vec::new();
        let mut names = BTreeSet::new();
        for _ in 0..n {
            let name = if named {
                loop {
                    let f = self.rng.pick(FIELD_NAMES).to_string();
                    if names.insert(lang::unraw(&f)) {
                        break Some(f);
                    }
                }
            } else {
                None
            };
            // Now and then a type the stand-in writes or reads on one side only: that side goes
            // through a function of the user's.
            let foreign: Vec<(&str, Ty)> = [
                ("vec", Ty::Vec(Box::new(Ty::Prim("u8")))),
                ("cow_str", Ty::Cow(self.lifetime(scope), CowOf::Str)),
                ("slice", Ty::RefBytes(self.lifetime(scope))),
            ]
            .into_iter()
            .filter(|(k, _)| !self.cfg.has(k) && (self.cfg.has(&format!("{}:de", k)) || !self.cfg.de()))
            .collect();
            let foreign_ty = if !foreign.is_empty() && !scope.copy_only && self.rng.chance(4) { Some(self.rng.pick(&foreign).1.clone()) } else { None };
            let ty = foreign_ty.clone().unwrap_or_else(|| self.ty(unit, scope, 2));
            let mut f = Field { name, ty, attrs: Vec::new(), vis: if self.rng.chance(20) { Vis::Pub } else { Vis::Private } };
            if matches!(level, Level::Variant) {
                f.vis = Vis::Private;
            }
            let mut items = self.field_items(unit, scope, &f, named, level);
            if foreign_ty.is_some() {
                items.retain(|i| !matches!(i.key(), Some("with" | "serialize_with" | "flatten")));
                let kind = *self.rng.pick(&["ser_unit", "ser_fail"]);
                let p = self.helper_path(kind);
                items.push(self.name_value("serialize_with", &p));
            }
            f.attrs = self.group(items);
            if self.rng.chance(4) {
                f.attrs.push(Attr::Doc(" A field.".into()));
            }
            out.push(f);
        }
        out
    }

    fn field_items(&mut self, unit: &Unit, scope: &Scope, f: &Field, named: bool, level: Level) -> Vec<Item> {
        let mut items = Vec::new();
        // A helper over `T::A` could not name `T`: such fields get no helper.
        let assoc = { let mut a = false; f.ty.walk(&mut |t| a |= matches!(t, Ty::Assoc(_))); a };
        if self.rng.chance(14) {
            let n = self.rng.pick(NAMES).to_string();
            items.push(self.rename_item(&n, true));
        }
        if self.rng.chance(6) {
            let n = self.rng.pick(NAMES).to_string();
            items.push(self.name_value("alias", &n));
        }
        // Deserializing puts the default in a field that is skipped or has `default`: only a
        // type that has one may be so.
        let de = self.cfg.de();
        let dflt = !de || has_default(unit, &f.ty);
        let concrete = { let mut c = true; f.ty.walk(&mut |t| c &= !matches!(t, Ty::Param(_) | Ty::Assoc(_) | Ty::SelfTy) && !matches!(t, Ty::Array(_, n) if n.parse::<usize>().is_err())); c } && !matches!(f.ty, Ty::Named(..));
        match self.rng.weighted(&[85, 5, 5, 5]) {
            1 if dflt => items.push(Item::Word("skip".into())),
            2 => items.push(Item::Word("skip_serializing".into())),
            3 if dflt => items.push(Item::Word("skip_deserializing".into())),
            _ => {}
        }
        if !assoc && self.rng.chance(10) {
            let kind = *self.rng.pick(&["skip_never", "skip_always", "skip_never"]);
            let p = self.helper_path(kind);
            items.push(self.name_value("skip_serializing_if", &p));
        }
        if dflt && self.rng.chance(8) {
            if self.rng.chance(60) || (de && !concrete) {
                items.push(Item::Word("default".into()));
            } else {
                let p = self.helper_path("dflt");
                items.push(self.name_value("default", &p));
            }
        }
        let with_kinds: Vec<&str> = if f.ty.mentions_self() {
            // A helper that writes `Self` through its own impl would need the impl's bounds.
            vec!["ser_unit", "ser_fail"]
        } else if de && !(concrete && has_default(unit, &f.ty)) {
            vec!["ser_same", "ser_same", "ser_fail"]
        } else {
            vec!["ser_same", "ser_same", "ser_unit", "ser_fail"]
        };
        let mut has_with = false;
        if !assoc && self.rng.chance(10) {
            let kind = *self.rng.pick(&with_kinds);
            if self.rng.chance(35) && !(de && f.ty.mentions_self()) {
                let m = self.helper_path(&kind.replace("ser_", "with_"));
                items.push(self.name_value("with", &m));
                has_with = true;
            } else {
                let p = self.helper_path(kind);
                items.push(self.name_value("serialize_with", &p));
            }
        }
        if de && !assoc && !has_with && !f.ty.mentions_self() && self.rng.chance(8) {
            let kinds: &[&str] = if concrete && has_default(unit, &f.ty) { &["de_same", "de_same", "de_unit", "de_fail"] } else { &["de_same", "de_same", "de_fail"] };
            let kind = *self.rng.pick(kinds);
            let p = self.helper_path(kind);
            items.push(self.name_value("deserialize_with", &p));
        }
        let lts = lang::lifetimes_in(unit, &f.ty);
        if !lts.is_empty() && self.rng.chance(15) {
            if self.rng.chance(50) {
                items.push(Item::Word("borrow".into()));
            } else {
                // Reading a field borrows every lifetime of its strings: a subset only where
                // nothing is read.
                let de = self.cfg.de();
                let chosen: Vec<String> = lts.iter().filter(|_| de || self.rng.chance(70)).map(|l| format!("'{}", l)).collect();
                let v = if chosen.is_empty() { format!("'{}", lts.iter().next().unwrap()) } else { chosen.join(" + ") };
                items.push(self.name_value("borrow", &v));
            }
        }
        // A borrowed string or byte slice inside another type, or an earlier definition that
        // borrows, is read only when the field borrows: the user writes `borrow` there.
        if de && !items.iter().any(|i| i.key() == Some("borrow")) && needs_borrow(&f.ty) {
            items.push(Item::Word("borrow".into()));
        }
        // Flattening a type that holds `Self` nests the flattening serializer without end when
        // the code is instantiated, and reading it takes the same map again and again (an
        // option of `Self` takes any map as present): no such field, also where `Self` is an
        // earlier definition's.
        if named && !holds_self(unit, &f.ty) && self.rng.chance(7) {
            items.push(Item::Word("flatten".into()));
        }
        if let Level::Struct { remote: true } = level {
            let generic = f.ty.mentions_self() || { let mut g = false; f.ty.walk(&mut |t| g |= matches!(t, Ty::Param(_) | Ty::Assoc(_) | Ty::Named(..))); g };
            if !generic && self.rng.chance(30) {
                let p = if self.rng.chance(50) { "get_method" } else { "get_free" };
                let p = format!("{}_{}", p, self.next_id());
                items.push(self.name_value("getter", &p));
            }
        }
        let _ = (unit, scope);
        items
    }

    fn make_transparent(&mut self, unit: &Unit, def: &mut Def, citems: &mut Vec<Item>) {
        citems.push(Item::Word("transparent".into()));
        // Mostly one field that is not skipped; the rest PhantomData or skipped.
        if let Body::Struct(fs) = &mut def.body {
            if let Some(list) = fs.list_mut() {
                if list.len() > 1 && self.rng.chance(80) {
                    for f in list.iter_mut().skip(1) {
                        if !matches!(f.ty, Ty::Phantom(..)) {
                            // A field skipped when deserializing takes its type's default.
                            if self.cfg.de() && !has_default(unit, &f.ty) {
                                f.ty = Ty::Prim("u8");
                            }
                            f.attrs.push(Attr::Korvu(vec![Item::Word("skip".into())]));
                        }
                    }
                }
                for f in list.iter_mut() {
                    // The derive reads the one field in place: no flatten on it.
                    for a in f.attrs.iter_mut() {
                        if let Attr::Korvu(items) = a {
                            items.retain(|i| i.key() != Some("flatten"));
                        }
                    }
                }
            }
        }
    }

    fn container_struct_items(&mut self, unit: &Unit, def: &Def, citems: &mut Vec<Item>) {
        let named = matches!(def.body, Body::Struct(Fields::Named(_)));
        if named && self.rng.chance(8) {
            let t = self.rng.pick(TAGS).to_string();
            citems.push(self.name_value("tag", &t));
        }
        // The container's default is the struct's derived `Default`: every field must have one;
        // a function giving it is written for definitions without type parameters only.
        let all_default = def.all_fields().iter().all(|f| has_default(unit, &f.ty) && !matches!(f.ty, Ty::Named(..)));
        // A remote type would have to be `Default` with fields the derive can read: not written.
        let remote = citems.iter().any(|i| i.key() == Some("remote"));
        if named && !remote && (!self.cfg.de() || all_default) && self.rng.chance(8) {
            if self.rng.chance(50) || (self.cfg.de() && !def.type_params().is_empty()) {
                citems.push(Item::Word("default".into()));
            } else {
                // Written beside the conversion types: its name tells the emitter what it is.
                let p = format!("viadflt_{}", self.next_id());
                citems.push(self.name_value("default", &p));
            }
        }
        // `into` clones the value: a field of an associated type would need its own bound.
        let assoc = def.all_fields().iter().any(|f| { let mut a = false; f.ty.walk(&mut |t| a |= matches!(t, Ty::Assoc(_))); a });
        if !assoc && self.rng.chance(5) {
            let t = format!("Via{}", self.next_id());
            citems.push(self.name_value("into", &t));
        }
        if self.rng.chance(4) {
            let k = if self.rng.chance(50) { "from" } else { "try_from" };
            let t = format!("Via{}", self.next_id());
            citems.push(self.name_value(k, &t));
        }
    }

    fn container_common_items(&mut self, def: &Def, citems: &mut Vec<Item>) {
        let _ = def;
        if self.rng.chance(12) {
            let n = self.rng.pick(NAMES).to_string();
            citems.push(self.rename_item(&n, false));
        }
        if self.rng.chance(15) {
            citems.push(self.rename_all_item());
        }
        if self.rng.chance(6) {
            citems.push(Item::Word("deny_unknown_fields".into()));
        }
        if self.rng.chance(6) {
            let p = *self.rng.pick(&["::korvu", "korvu", "self::rtm", "rt"]);
            citems.push(self.name_value("crate", p));
        }
    }

    /// Every lifetime and type parameter must be used by some field; an unused one gets a
    /// `PhantomData` field (or is dropped where no field can be added).
    fn fix_generics(&mut self, unit: &Unit, def: &mut Def) {
        let used = used_params(unit, def);
        let missing: Vec<Param> = def
            .generics
            .iter()
            .filter(|p| !matches!(p, Param::Const(..)) && !used.contains(p.name()))
            .cloned()
            .collect();
        for p in missing {
            let ty = match &p {
                Param::Lifetime(n, _) => Ty::Phantom(Box::new(Ty::RefStr(n.clone())), false),
                _ => Ty::Phantom(Box::new(Ty::Param(p.name().to_string())), false),
            };
            let field = |name: Option<String>| Field { name, ty: ty.clone(), attrs: vec![], vis: Vis::Private };
            let added = match &mut def.body {
                Body::Struct(Fields::Named(fs)) => {
                    fs.push(field(Some(format!("_p{}", p.name().to_lowercase()))));
                    true
                }
                Body::Struct(Fields::Tuple(fs)) if fs.len() != 1 => {
                    fs.push(field(None));
                    true
                }
                Body::Enum(vs) if !vs.is_empty() => {
                    let v = vs.last_mut().unwrap();
                    // A variant read or written by a function of its own keeps its fields.
                    let own = v.attrs.iter().any(|a| matches!(a, Attr::Korvu(items) if items.iter().any(|i| matches!(i.key(), Some("with" | "serialize_with" | "deserialize_with")))));
                    let mut unit_fields = Fields::Unit;
                    let fields = if own { &mut unit_fields } else { &mut v.fields };
                    match fields {
                        Fields::Named(fs) => fs.push(field(Some(format!("_p{}", p.name().to_lowercase())))),
                        Fields::Tuple(fs) if fs.len() != 1 => fs.push(field(None)),
                        _ => {
                            vs.push(Variant {
                                name: format!("P{}", p.name().to_uppercase()),
                                fields: Fields::Named(vec![field(Some("_p".into()))]),
                                attrs: vec![],
                                discriminant: None,
                            });
                            for v in vs.iter_mut() {
                                v.discriminant = None;
                            }
                        }
                    }
                    true
                }
                _ => false,
            };
            if !added {
                def.generics.retain(|q| q.name() != p.name());
                // Bounds that name a dropped lifetime go with it.
                for q in def.generics.iter_mut() {
                    if let Param::Type(_, b, _) | Param::Lifetime(_, b) = q {
                        b.retain(|x| x.trim_start_matches('\'') != p.name());
                    }
                }
                strip_param(def, p.name());
            }
        }
        if self.rng.chance(20) {
            // Some bounds move to the where clause.
            for p in def.generics.iter_mut() {
                if let Param::Type(n, b, _) = p {
                    if !b.is_empty() {
                        def.where_preds.push(format!("{}: {}", n, b.join(" + ")));
                        b.clear();
                    }
                }
            }
        }
    }

    /// The bounds a definition needs for its helpers, and `bound` attributes at random; every
    /// one the generator writes is sufficient.
    fn bounds(&mut self, unit: &Unit, def: &mut Def, citems: &mut Vec<Item>) {
        let declared_ser: BTreeSet<String> = def
            .generics
            .iter()
            .filter_map(|p| match p {
                Param::Type(n, b, _) if b.iter().any(|x| x.contains("Serialize")) => Some(n.clone()),
                _ => None,
            })
            .chain(def.where_preds.iter().filter(|w| w.contains("Serialize")).map(|w| w[..1].to_string()))
            .collect();
        let tparams: Vec<String> = def.type_params().iter().map(|s| s.to_string()).collect();
        let pred = |ps: &BTreeSet<String>| -> String {
            ps.iter().map(|p| format!("{}: ::korvu::Serialize", p)).collect::<Vec<_>>().join(", ")
        };
        let de = self.cfg.de();
        // `'de` does not exist where a field borrows `'static`: the impl reads `'static` then.
        // Whether it does depends on the container's keywords too, not in `def.attrs` yet.
        let de_lt = {
            let mut whole = def.clone();
            whole.attrs.push(Attr::Korvu(citems.clone()));
            let r = lang::read(unit, &whole, Derive::Deserialize);
            if lang::reads_static(&whole, &r) { "'static" } else { "'de" }
        };
        let uses = |f: &Field, what: &[&str]| {
            f.attrs.iter().any(|a| matches!(a, Attr::Korvu(items) if items.iter().any(|i| matches!(i, Item::NameValue(_, l) if l.as_str().map_or(false, |s| what.iter().any(|w| s.contains(w)))))))
        };
        let visit = |g: &mut Self, fields: &mut [Field], variant_ser: bool, variant_de: bool| {
            for f in fields.iter_mut() {
                let needs = serialized_params(unit, &f.ty, &tparams);
                let missing: BTreeSet<String> = needs.difference(&declared_ser).cloned().collect();
                // Bound inference finds `T::A` only as the whole field type.
                let mut nested_assoc = BTreeSet::new();
                if !matches!(f.ty, Ty::Assoc(_)) {
                    f.ty.walk(&mut |t| {
                        if let Ty::Assoc(p) = t {
                            nested_assoc.insert(p.clone());
                        }
                    });
                }
                let ser = (uses(f, &["ser_same", "with_same"]) || variant_ser) && !missing.is_empty() || (!missing.is_empty() && g.rng.chance(6)) || !nested_assoc.is_empty();
                let de_side = de && ((uses(f, &["de_same", "with_same"]) || variant_de) && !needs.is_empty() || !nested_assoc.is_empty());
                if !ser && !de_side {
                    continue;
                }
                let mut p = pred(&missing);
                let mut q: Vec<String> = needs.iter().map(|t| format!("{}: ::korvu::Deserialize<{}>", t, de_lt)).collect();
                for a in &nested_assoc {
                    if !p.is_empty() {
                        p += ", ";
                    }
                    p += &format!("{}::A: ::korvu::Serialize", a);
                    q.push(format!("{}::A: ::korvu::Deserialize<{}>", a, de_lt));
                }
                let item = if !de && g.rng.chance(70) {
                    g.name_value("bound", &p)
                } else {
                    let mut list = Vec::new();
                    if ser {
                        list.push(g.name_value("serialize", &p));
                    }
                    if de_side {
                        list.push(g.name_value("deserialize", &q.join(", ")));
                    }
                    Item::List("bound".into(), list)
                };
                f.attrs.push(Attr::Korvu(vec![item]));
            }
        };
        let same = |attrs: &[Attr], keys: &[&str]| {
            attrs.iter().any(|a| matches!(a, Attr::Korvu(items) if items.iter().any(|i| matches!(i, Item::NameValue(k, l) if keys.contains(&k.as_str()) && l.as_str().map_or(false, |s| s.contains("same"))))))
        };
        match &mut def.body {
            Body::Struct(fs) => {
                if let Some(list) = fs.list_mut() {
                    visit(self, list, false, false);
                }
            }
            Body::Enum(vs) => {
                for v in vs.iter_mut() {
                    // Now and then the variant states the bounds of all its fields itself, in
                    // place of what would be inferred from them.
                    let mut params = BTreeSet::new();
                    let mut assoc = BTreeSet::new();
                    for f in v.fields.list() {
                        params.extend(serialized_params(unit, &f.ty, &tparams));
                        f.ty.walk(&mut |t| {
                            if let Ty::Assoc(p) = t {
                                assoc.insert(p.clone());
                            }
                        });
                    }
                    if !params.is_empty() && self.rng.chance(8) {
                        let mut p: Vec<String> = params.iter().map(|t| format!("{}: ::korvu::Serialize", t)).collect();
                        let mut q: Vec<String> = params.iter().map(|t| format!("{}: ::korvu::Deserialize<{}>", t, de_lt)).collect();
                        for a in &assoc {
                            p.push(format!("{}::A: ::korvu::Serialize", a));
                            q.push(format!("{}::A: ::korvu::Deserialize<{}>", a, de_lt));
                        }
                        let item = if !de && self.rng.chance(60) {
                            self.name_value("bound", &p.join(", "))
                        } else {
                            let mut list = vec![self.name_value("serialize", &p.join(", "))];
                            if de {
                                list.push(self.name_value("deserialize", &q.join(", ")));
                            }
                            Item::List("bound".into(), list)
                        };
                        v.attrs.push(Attr::Korvu(vec![item]));
                        continue;
                    }
                    let ser = same(&v.attrs, &["serialize_with", "with"]);
                    let de = same(&v.attrs, &["deserialize_with", "with"]);
                    if let Some(list) = v.fields.list_mut() {
                        visit(self, list, ser, de);
                    }
                }
            }
            Body::Union(_) => {}
        }
        if self.rng.chance(10) {
            // A container bound replaces the inferred ones: it names every parameter that a
            // field serializes.
            let mut all = BTreeSet::new();
            let mut assoc = BTreeSet::new();
            for f in def.all_fields() {
                all.extend(serialized_params(unit, &f.ty, &tparams));
                f.ty.walk(&mut |t| {
                    if let Ty::Assoc(p) = t {
                        assoc.insert(p.clone());
                    }
                });
            }
            let mut p = pred(&all);
            for a in assoc {
                if !p.is_empty() {
                    p += ", ";
                }
                p += &format!("{}::A: ::korvu::Serialize", a);
            }
            if self.rng.chance(15) && !p.is_empty() {
                p += ",";
            }
            // With Deserialize derived too, only the serialize side is given: the other side
            // keeps its inferred bounds.
            let item = if !de && self.rng.chance(70) {
                self.name_value("bound", &p)
            } else {
                let it = self.name_value("serialize", &p);
                Item::List("bound".into(), vec![it])
            };
            citems.push(item);
        }
    }

    /// A mistake of the language, written on purpose.
    fn mistake(&mut self, def: &mut Def, citems: &mut Vec<Item>) {
        match self.rng.below(12) {
            0 if !citems.is_empty() => {
                let i = self.rng.below(citems.len());
                let dup = citems[i].clone();
                citems.push(dup);
            }
            1 => citems.push(Item::Word("unknown_keyword".into())),
            2 => citems.push(Item::NameValue(self.rng.pick(&["rename", "tag"]).to_string(), if self.rng.chance(50) { Lit::Int(1) } else { Lit::Bool(true) })),
            3 => citems.push(Item::Word("rename".into())),
            4 => {
                let p = self.rng.pick(BAD_PATHS).to_string();
                citems.push(self.name_value("remote", &p));
            }
            5 => {
                let w = self.rng.pick(BAD_WHERE).to_string();
                citems.push(self.name_value("bound", &w));
            }
            6 => citems.push(Item::Lit(Lit::Str("x".into()))),
            7 => def.attrs.push(if self.rng.chance(50) { Attr::Bare } else { Attr::Eq(Lit::Str("x".into())) }),
            8 => citems.push(Item::List("rename".into(), vec![Item::Word("serialize".into())])),
            9 => citems.push(Item::Word(self.rng.pick(&["flatten", "skip", "alias", "getter"]).to_string())),
            10 => {
                // A field keyword with a bad value.
                let f = first_field(def);
                if let Some(f) = f {
                    let item = match self.rng.below(4) {
                        0 => {
                            let l = self.rng.pick(BAD_LIFETIMES).to_string();
                            self.name_value("borrow", &l)
                        }
                        1 => self.name_value("borrow", ""),
                        2 => {
                            let p = self.rng.pick(BAD_PATHS).to_string();
                            self.name_value("skip_serializing_if", &p)
                        }
                        _ => Item::Word("getter".into()),
                    };
                    f.attrs.push(Attr::Korvu(vec![item]));
                }
            }
            _ => {
                let t = *self.rng.pick(&["", "u8 u8", "<"]);
                citems.push(self.name_value("into", t));
            }
        }
    }

    /// Items spread over one or more `#[korvu(...)]` attributes.
    fn group(&mut self, items: Vec<Item>) -> Vec<Attr> {
        if items.is_empty() {
            return if self.rng.chance(3) { vec![Attr::Korvu(vec![])] } else { vec![] };
        }
        let mut out = Vec::new();
        let mut cur = Vec::new();
        for it in items {
            if !cur.is_empty() && self.rng.chance(30) {
                out.push(Attr::Korvu(std::mem::take(&mut cur)));
            }
            cur.push(it);
        }
        out.push(Attr::Korvu(cur));
        out
    }

    fn allow_lints(&mut self, def: &mut Def) {
        let odd_field = def.all_fields().iter().any(|f| {
            f.name.as_deref().map_or(false, |n| n.chars().any(|c| c.is_ascii_uppercase()) || n.contains("__"))
        });
        if odd_field {
            def.attrs.push(Attr::Other("allow(non_snake_case)".into()));
        }
        if let Body::Enum(vs) = &def.body {
            if vs.iter().any(|v| v.name.chars().next().map_or(false, |c| c.is_ascii_lowercase()) || v.name.contains('_')) {
                def.attrs.push(Attr::Other("allow(non_camel_case_types)".into()));
            }
        }
    }
}

#[derive(Clone, Copy)]
enum Level {
    Struct { remote: bool },
    Variant,
}

trait ChooseLen {
    fn choose_len(&mut self) -> usize;
}

impl ChooseLen for Rng {
    /// The length of a tuple field list other than one: `()` now and then, mostly two or three.
    fn choose_len(&mut self) -> usize {
        [0, 2, 2, 3, 3, 4][self.below(6)]
    }
}

fn clone_scope(s: &Scope) -> Scope {
    Scope {
        lifetimes: s.lifetimes.clone(),
        types: s.types.clone(),
        consts: s.consts.clone(),
        usable: s.usable.clone(),
        allow_self: s.allow_self,
        copy_only: s.copy_only,
    }
}

fn first_field(def: &mut Def) -> Option<&mut Field> {
    match &mut def.body {
        Body::Struct(fs) => fs.list_mut().and_then(|l| l.first_mut()),
        Body::Enum(vs) => vs.iter_mut().find_map(|v| v.fields.list_mut().and_then(|l| l.first_mut())),
        Body::Union(fs) => fs.first_mut(),
    }
}

/// Whether the earlier definition `i` serializes as a struct or a map.
pub fn serializes_as_struct(unit: &Unit, i: usize) -> bool {
    let d = &unit.defs[i];
    let r = lang::read(unit, d, Derive::Serialize);
    matches!(d.body, Body::Struct(Fields::Named(_)))
        && !r.cont.transparent
        && r.cont.into.is_none()
        && r.cont.remote.is_none()
}

/// The parameters (type, lifetime, const) that a type names.
pub fn params_in(unit: &Unit, def: &Def, ty: &Ty) -> BTreeSet<String> {
    let names: BTreeSet<String> = def.generics.iter().map(|p| p.name().to_string()).collect();
    let mut out = BTreeSet::new();
    ty.walk(&mut |t| match t {
        Ty::Param(p) | Ty::Assoc(p) => {
            out.insert(p.clone());
        }
        Ty::RefStr(l) | Ty::RefBytes(l) | Ty::Cow(l, _) | Ty::Ref(l, _) if l != "static" => {
            out.insert(l.clone());
        }
        Ty::Array(_, n) if names.contains(n) => {
            out.insert(n.clone());
        }
        Ty::Named(_, args) => {
            for a in args {
                let a = a.trim_start_matches('\'');
                if names.contains(a) {
                    out.insert(a.to_string());
                }
            }
        }
        _ => {}
    });
    let _ = unit;
    out
}

fn used_params(unit: &Unit, def: &Def) -> BTreeSet<String> {
    let mut used = BTreeSet::new();
    for f in def.all_fields() {
        used.extend(params_in(unit, def, &f.ty));
    }
    // A lifetime bound by another used lifetime counts as used only through a field.
    used
}

/// The type parameters a type serializes (outside `PhantomData`).
pub fn serialized_params(unit: &Unit, ty: &Ty, tparams: &[String]) -> BTreeSet<String> {
    let mut out = BTreeSet::new();
    fn go(unit: &Unit, ty: &Ty, tparams: &[String], out: &mut BTreeSet<String>) {
        match ty {
            Ty::Phantom(..) => {}
            Ty::Param(p) => {
                out.insert(p.clone());
            }
            Ty::Option(t) | Ty::Vec(t) | Ty::Box(t) | Ty::Array(t, _) | Ty::Ref(_, t) => go(unit, t, tparams, out),
            Ty::Map(k, v) => {
                go(unit, k, tparams, out);
                go(unit, v, tparams, out);
            }
            Ty::Tuple(ts) => ts.iter().for_each(|t| go(unit, t, tparams, out)),
            Ty::Named(_, args) => {
                for a in args {
                    if tparams.contains(a) {
                        out.insert(a.clone());
                    }
                }
            }
            _ => {}
        }
    }
    go(unit, ty, tparams, &mut out);
    out
}

/// Whether reading the earlier definition needs `Default` of its type arguments: a container
/// default, or a field of a parameter's type that takes its default.
/// Also a field of an associated type: its impl then asks `T::A` for more than the user's
/// inferred bounds give.
fn needs_default_args(unit: &Unit, aux: &Def) -> bool {
    let r = lang::read(unit, aux, Derive::Deserialize);
    let assoc = aux.all_fields().iter().any(|f| {
        let mut a = false;
        f.ty.walk(&mut |t| a |= matches!(t, Ty::Assoc(_)));
        a
    });
    assoc || r.cont.default != lang::Dflt::None || aux.all_fields().iter().zip(r.fields.iter().flatten()).any(|(f, a)| a.default == lang::Dflt::Default && mentions_param(&f.ty))
}

/// Whether a type holds `Self`: its own, or that of an earlier definition it names.
fn holds_self(unit: &Unit, ty: &Ty) -> bool {
    let mut found = false;
    ty.walk(&mut |t| match t {
        Ty::SelfTy => found = true,
        Ty::Named(i, _) => found |= unit.defs[*i].all_fields().iter().any(|f| holds_self(unit, &f.ty)),
        _ => {}
    });
    found
}

pub fn mentions_param(ty: &Ty) -> bool {
    let mut p = false;
    ty.walk(&mut |t| p |= matches!(t, Ty::Param(_) | Ty::Assoc(_)) || matches!(t, Ty::Array(_, n) if n.parse::<usize>().is_err()));
    p
}

/// Whether the type has a `Default` (a type parameter gets the inferred bound).
pub fn has_default(unit: &Unit, ty: &Ty) -> bool {
    match ty {
        Ty::Prim(_) | Ty::RefStr(_) | Ty::RefBytes(_) | Ty::Cow(..) | Ty::Vec(_) | Ty::Phantom(..) | Ty::Map(..) | Ty::Param(_) => true,
        Ty::Option(_) => true,
        Ty::Box(t) => has_default(unit, t),
        Ty::Tuple(ts) => ts.iter().all(|t| has_default(unit, t)),
        Ty::Array(t, n) => n.parse::<usize>().map_or(false, |n| n <= 32) && has_default(unit, t),
        // An earlier struct derives `Default` where it has a container default (see the emitter).
        Ty::Named(i, _) => {
            let d = &unit.defs[*i];
            matches!(d.body, Body::Struct(Fields::Named(_))) && lang::read(unit, d, Derive::Deserialize).cont.default != lang::Dflt::None
        }
        Ty::Assoc(_) | Ty::SelfTy | Ty::Ref(..) => false,
    }
}

/// Whether reading the type borrows from the input only through a `borrow` attribute: a
/// borrowed string or bytes below the top (other than in `Option`), or an earlier definition
/// with lifetime arguments.
pub fn needs_borrow(ty: &Ty) -> bool {
    if lang::implicitly_borrowed(ty) {
        return false;
    }
    let mut found = false;
    fn go(t: &Ty, found: &mut bool) {
        match t {
            Ty::RefStr(_) | Ty::RefBytes(_) => *found = true,
            Ty::Named(_, args) => *found |= args.iter().any(|a| a.starts_with('\'')),
            Ty::Phantom(..) | Ty::Cow(..) => {}
            Ty::Option(x) | Ty::Vec(x) | Ty::Box(x) | Ty::Array(x, _) | Ty::Ref(_, x) => go(x, found),
            Ty::Map(k, v) => {
                go(k, found);
                go(v, found)
            }
            Ty::Tuple(ts) => ts.iter().for_each(|t| go(t, found)),
            _ => {}
        }
    }
    go(ty, &mut found);
    found
}

fn strip_param(def: &mut Def, name: &str) {
    def.where_preds.retain(|w| !w.starts_with(name));
}
