//! The shape of one generated definition, and its printing as Rust source.
//!
//! A definition is kept as data, not as text, so that the language rules (`lang`) can read it
//! and the reducer can drop its parts; the emitted source is always printed from it.

use std::fmt::Write;

#[derive(Clone, Debug, PartialEq)]
pub enum Lit {
    Str(String),
    /// Written as a raw string, `r#"..."#`: the readers take raw strings too.
    RawStr(String),
    Int(i64),
    Bool(bool),
}

/// A nested meta item inside `#[korvu(...)]`.
#[derive(Clone, Debug, PartialEq)]
pub enum Item {
    Word(String),
    NameValue(String, Lit),
    List(String, Vec<Item>),
    Lit(Lit),
}

impl Item {
    pub fn key(&self) -> Option<&str> {
        match self {
            Item::Word(k) | Item::NameValue(k, _) | Item::List(k, _) => Some(k),
            Item::Lit(_) => None,
        }
    }
}

/// One outer attribute of an item, a variant or a field.
#[derive(Clone, Debug, PartialEq)]
pub enum Attr {
    Korvu(Vec<Item>),
    /// `#[korvu]`
    Bare,
    /// `#[korvu = "..."]`
    Eq(Lit),
    Doc(String),
    /// Any other attribute, written as is (`allow(...)`, `repr(...)`).
    Other(String),
}

#[derive(Clone, Debug, PartialEq)]
pub enum Vis {
    Private,
    Pub,
    PubCrate,
    PubSuper,
}

impl Vis {
    pub fn text(&self) -> &'static str {
        match self {
            Vis::Private => "",
            Vis::Pub => "pub ",
            Vis::PubCrate => "pub(crate) ",
            Vis::PubSuper => "pub(super) ",
        }
    }
}

#[derive(Clone, Debug, PartialEq)]
pub enum CowOf {
    Str,
    Bytes,
}

/// A field type, from the palette.
#[derive(Clone, Debug, PartialEq)]
pub enum Ty {
    /// `u8`, `i64`, `bool`, `char`, `f64`, `String`, `()`, ...
    Prim(&'static str),
    /// `&'a str` with the lifetime's name (without the apostrophe), or `static`.
    RefStr(String),
    RefBytes(String),
    Cow(String, CowOf),
    Option(Box<Ty>),
    Vec(Box<Ty>),
    Box(Box<Ty>),
    /// `PhantomData<T>`; the flag writes the full path `::std::marker::PhantomData`.
    Phantom(Box<Ty>, bool),
    /// `BTreeMap<K, V>`
    Map(Box<Ty>, Box<Ty>),
    Tuple(Vec<Ty>),
    /// `[T; len]`, the length a number or a const parameter's name.
    Array(Box<Ty>, String),
    /// A type parameter of the definition.
    Param(String),
    /// `T::A`, through the unit's trait `Tr`.
    Assoc(String),
    /// An earlier definition of the same unit, by index, with its generic arguments.
    Named(usize, Vec<String>),
    /// `Self`
    SelfTy,
    /// `&'a T` of any other type.
    Ref(String, Box<Ty>),
}

impl Ty {
    pub fn print(&self, unit: &Unit) -> String {
        match self {
            Ty::Prim(p) => p.to_string(),
            Ty::RefStr(l) => format!("&'{} str", l),
            Ty::RefBytes(l) => format!("&'{} [u8]", l),
            Ty::Cow(l, CowOf::Str) => format!("::std::borrow::Cow<'{}, str>", l),
            Ty::Cow(l, CowOf::Bytes) => format!("::std::borrow::Cow<'{}, [u8]>", l),
            Ty::Option(t) => format!("Option<{}>", t.print(unit)),
            Ty::Vec(t) => format!("Vec<{}>", t.print(unit)),
            Ty::Box(t) => format!("Box<{}>", t.print(unit)),
            Ty::Phantom(t, true) => format!("::std::marker::PhantomData<{}>", t.print(unit)),
            Ty::Phantom(t, false) => format!("PhantomData<{}>", t.print(unit)),
            Ty::Map(k, v) => format!(
                "::std::collections::BTreeMap<{}, {}>",
                k.print(unit),
                v.print(unit)
            ),
            Ty::Tuple(ts) if ts.len() == 1 => format!("({},)", ts[0].print(unit)),
            Ty::Tuple(ts) => format!(
                "({})",
                ts.iter().map(|t| t.print(unit)).collect::<Vec<_>>().join(", ")
            ),
            Ty::Array(t, n) => format!("[{}; {}]", t.print(unit), n),
            Ty::Param(p) => p.clone(),
            Ty::Assoc(p) => format!("{}::A", p),
            Ty::Named(i, args) => {
                let name = &unit.defs[*i].name;
                if args.is_empty() {
                    name.clone()
                } else {
                    format!("{}<{}>", name, args.join(", "))
                }
            }
            Ty::SelfTy => "Self".to_string(),
            Ty::Ref(l, t) => format!("&'{} {}", l, t.print(unit)),
        }
    }

    /// Calls `f` on this type and every type inside it.
    pub fn walk<'a>(&'a self, f: &mut dyn FnMut(&'a Ty)) {
        f(self);
        match self {
            Ty::Option(t) | Ty::Vec(t) | Ty::Box(t) | Ty::Phantom(t, _) | Ty::Array(t, _) => {
                t.walk(f)
            }
            Ty::Ref(_, t) => t.walk(f),
            Ty::Map(k, v) => {
                k.walk(f);
                v.walk(f)
            }
            Ty::Tuple(ts) => ts.iter().for_each(|t| t.walk(f)),
            _ => {}
        }
    }

    pub fn mentions_self(&self) -> bool {
        let mut found = false;
        self.walk(&mut |t| found |= *t == Ty::SelfTy);
        found
    }
}

#[derive(Clone, Debug, PartialEq)]
pub struct Field {
    /// `None` for an unnamed field.
    pub name: Option<String>,
    pub ty: Ty,
    pub attrs: Vec<Attr>,
    pub vis: Vis,
}

#[derive(Clone, Debug, PartialEq)]
pub enum Fields {
    Unit,
    Tuple(Vec<Field>),
    Named(Vec<Field>),
}

impl Fields {
    pub fn list(&self) -> &[Field] {
        match self {
            Fields::Unit => &[],
            Fields::Tuple(f) | Fields::Named(f) => f,
        }
    }
    pub fn list_mut(&mut self) -> Option<&mut Vec<Field>> {
        match self {
            Fields::Unit => None,
            Fields::Tuple(f) | Fields::Named(f) => Some(f),
        }
    }
    pub fn is_newtype(&self) -> bool {
        matches!(self, Fields::Tuple(f) if f.len() == 1)
    }
    pub fn is_named(&self) -> bool {
        matches!(self, Fields::Named(_))
    }
}

#[derive(Clone, Debug, PartialEq)]
pub struct Variant {
    pub name: String,
    pub fields: Fields,
    pub attrs: Vec<Attr>,
    pub discriminant: Option<i64>,
}

#[derive(Clone, Debug, PartialEq)]
pub enum Body {
    Struct(Fields),
    Enum(Vec<Variant>),
    Union(Vec<Field>),
}

#[derive(Clone, Debug, PartialEq)]
pub enum Param {
    /// Name without the apostrophe; bounds are other lifetimes' names.
    Lifetime(String, Vec<String>),
    /// Name, bounds (as written), default type.
    Type(String, Vec<String>, Option<Ty>),
    /// Name, type, default value.
    Const(String, &'static str, Option<String>),
}

impl Param {
    pub fn name(&self) -> &str {
        match self {
            Param::Lifetime(n, _) | Param::Type(n, _, _) | Param::Const(n, _, _) => n,
        }
    }
}

/// Fragment kinds that a definition written by `macro_rules!` receives as macro arguments.
pub const HOLE_KINDS: &[&str] = &["meta", "ty", "vis", "lifetime", "literal", "ident"];

#[derive(Clone, Debug, PartialEq)]
pub struct Def {
    pub name: String,
    pub body: Body,
    pub generics: Vec<Param>,
    pub where_preds: Vec<String>,
    pub attrs: Vec<Attr>,
    pub vis: Vis,
    /// Non-empty: the definition is written by a `macro_rules!` that receives these kinds of
    /// fragments as arguments.
    pub holes: Vec<&'static str>,
}

impl Def {
    pub fn is_enum(&self) -> bool {
        matches!(self.body, Body::Enum(_))
    }

    pub fn all_fields(&self) -> Vec<&Field> {
        match &self.body {
            Body::Struct(f) => f.list().iter().collect(),
            Body::Enum(vs) => vs.iter().flat_map(|v| v.fields.list()).collect(),
            Body::Union(f) => f.iter().collect(),
        }
    }

    /// The bounds of a parameter, declared with it or in the where clause.
    pub fn bounds_of(&self, name: &str) -> Vec<String> {
        let mut out = Vec::new();
        for p in &self.generics {
            if let Param::Type(n, b, _) | Param::Lifetime(n, b) = p {
                if n == name {
                    out.extend(b.iter().map(|x| if matches!(p, Param::Lifetime(..)) { format!("'{}", x) } else { x.clone() }));
                }
            }
        }
        for w in &self.where_preds {
            if let Some(rest) = w.strip_prefix(&format!("{}:", name)) {
                out.extend(rest.split('+').map(|x| x.trim().to_string()).filter(|x| !x.is_empty()));
            }
        }
        out
    }

    pub fn type_params(&self) -> Vec<&str> {
        self.generics
            .iter()
            .filter_map(|p| match p {
                Param::Type(n, _, _) => Some(n.as_str()),
                _ => None,
            })
            .collect()
    }

    /// `<'a, T, N>` as written after the type's name; empty without parameters.
    pub fn type_generics(&self) -> String {
        if self.generics.is_empty() {
            return String::new();
        }
        let parts: Vec<String> = self
            .generics
            .iter()
            .map(|p| match p {
                Param::Lifetime(n, _) => format!("'{}", n),
                other => other.name().to_string(),
            })
            .collect();
        format!("<{}>", parts.join(", "))
    }

    /// The parameter list as an impl writes it: bounds kept, defaults dropped.
    pub fn impl_generics(&self) -> String {
        print_params(&self.generics, false, &mut |t| t.to_string())
    }

    pub fn where_clause(&self) -> String {
        if self.where_preds.is_empty() {
            String::new()
        } else {
            format!(" where {}", self.where_preds.join(", "))
        }
    }
}

fn print_params(
    params: &[Param],
    defaults: bool,
    hole: &mut dyn FnMut(&str) -> String,
) -> String {
    if params.is_empty() {
        return String::new();
    }
    let parts: Vec<String> = params
        .iter()
        .map(|p| match p {
            Param::Lifetime(n, bounds) => {
                let mut s = hole(&format!("'{}", n));
                if !bounds.is_empty() {
                    let b: Vec<String> = bounds.iter().map(|b| format!("'{}", b)).collect();
                    s += &format!(": {}", b.join(" + "));
                }
                s
            }
            Param::Type(n, bounds, default) => {
                let mut s = n.clone();
                if !bounds.is_empty() {
                    s += &format!(": {}", bounds.join(" + "));
                }
                if let (true, Some(d)) = (defaults, default) {
                    s += &format!(" = {}", hole(&d.print(&Unit::default())));
                }
                s
            }
            Param::Const(n, ty, default) => {
                let mut s = format!("const {}: {}", n, ty);
                if let (true, Some(d)) = (defaults, default) {
                    s += &format!(" = {}", d);
                }
                s
            }
        })
        .collect();
    format!("<{}>", parts.join(", "))
}

/// A group of definitions judged together: later definitions may use earlier ones as field types.
/// The last one is the unit's main definition.
#[derive(Clone, Debug, Default, PartialEq)]
pub struct Unit {
    pub seed: u64,
    pub defs: Vec<Def>,
}

/// A Rust string literal with the value `s`.
pub fn str_lit(s: &str) -> String {
    let mut out = String::from("\"");
    for c in s.chars() {
        match c {
            '"' => out += "\\\"",
            '\\' => out += "\\\\",
            '\n' => out += "\\n",
            '\t' => out += "\\t",
            c if (c as u32) < 0x20 || c as u32 == 0x7f => {
                let _ = write!(out, "\\u{{{:x}}}", c as u32);
            }
            c => out.push(c),
        }
    }
    out.push('"');
    out
}

impl Lit {
    pub fn print(&self) -> String {
        match self {
            Lit::Str(s) => str_lit(s),
            Lit::RawStr(s) => format!("r#\"{}\"#", s),
            Lit::Int(i) => i.to_string(),
            Lit::Bool(b) => b.to_string(),
        }
    }
    pub fn as_str(&self) -> Option<&str> {
        match self {
            Lit::Str(s) | Lit::RawStr(s) => Some(s),
            _ => None,
        }
    }
}

/// Prints definitions; in a definition written by `macro_rules!`, the fragments of the chosen
/// kinds become macro arguments (`$x0`, ...) and the printer records their text and kind.
pub struct Printer<'u> {
    unit: &'u Unit,
    kinds: Vec<&'static str>,
    pub holes: Vec<(&'static str, String)>,
}

impl<'u> Printer<'u> {
    pub fn new(unit: &'u Unit, kinds: &[&'static str]) -> Printer<'u> {
        Printer {
            unit,
            kinds: kinds.to_vec(),
            holes: Vec::new(),
        }
    }

    fn hole(&mut self, kind: &'static str, text: &str) -> String {
        if self.kinds.contains(&kind) {
            self.holes.push((kind, text.to_string()));
            format!("$x{}", self.holes.len() - 1)
        } else {
            text.to_string()
        }
    }

    fn item(&mut self, item: &Item) -> String {
        match item {
            Item::Word(k) => k.clone(),
            Item::NameValue(k, v) => {
                let lit = v.print();
                format!("{} = {}", k, self.hole("literal", &lit))
            }
            Item::List(k, items) => {
                let inner: Vec<String> = items.iter().map(|i| self.item(i)).collect();
                format!("{}({})", k, inner.join(", "))
            }
            Item::Lit(l) => l.print(),
        }
    }

    pub fn attrs(&mut self, attrs: &[Attr], indent: &str, out: &mut String) {
        for a in attrs {
            let text = match a {
                Attr::Korvu(items) => {
                    if self.kinds.contains(&"meta") {
                        // The whole meta is one fragment; its literals stay inside it.
                        let saved = std::mem::take(&mut self.kinds);
                        let inner: Vec<String> = items.iter().map(|i| self.item(i)).collect();
                        self.kinds = saved;
                        let meta = format!("korvu({})", inner.join(", "));
                        format!("#[{}]", self.hole("meta", &meta))
                    } else {
                        let inner: Vec<String> = items.iter().map(|i| self.item(i)).collect();
                        format!("#[korvu({})]", inner.join(", "))
                    }
                }
                Attr::Bare => "#[korvu]".to_string(),
                Attr::Eq(l) => format!("#[korvu = {}]", l.print()),
                Attr::Doc(d) => format!("#[doc = {}]", str_lit(d)),
                Attr::Other(o) => format!("#[{}]", o),
            };
            let _ = writeln!(out, "{}{}", indent, text);
        }
    }

    fn ty(&mut self, ty: &Ty) -> String {
        let text = ty.print(self.unit);
        // `Self` cannot be passed as a `ty` fragment from outside the item.
        if ty.mentions_self() {
            text
        } else {
            self.hole("ty", &text)
        }
    }

    fn fields(&mut self, fields: &Fields, indent: &str, out: &mut String) {
        match fields {
            Fields::Unit => {}
            Fields::Tuple(fs) => {
                out.push('(');
                for (i, f) in fs.iter().enumerate() {
                    if i > 0 {
                        out.push_str(", ");
                    }
                    let mut a = String::new();
                    self.attrs(&f.attrs, "", &mut a);
                    out.push_str(&a.replace('\n', " "));
                    let vis = self.hole("vis", f.vis.text().trim_end());
                    if !vis.is_empty() {
                        out.push_str(&vis);
                        out.push(' ');
                    }
                    let t = self.ty(&f.ty);
                    out.push_str(&t);
                }
                out.push(')');
            }
            Fields::Named(fs) => {
                out.push_str(" {\n");
                for f in fs {
                    let inner = format!("{}    ", indent);
                    self.attrs(&f.attrs, &inner, out);
                    let vis = self.hole("vis", f.vis.text().trim_end());
                    let name = f.name.clone().unwrap_or_default();
                    let t = self.ty(&f.ty);
                    let vis = if vis.is_empty() { vis } else { vis + " " };
                    let _ = writeln!(out, "{}{}{}: {},", inner, vis, name, t);
                }
                let _ = write!(out, "{}}}", indent);
            }
        }
    }

    /// The definition's source, `#[derive(...)]` line included.
    pub fn def(&mut self, def: &Def, derives: &str, indent: &str) -> String {
        let mut out = String::new();
        let _ = writeln!(out, "{}#[derive({})]", indent, derives);
        self.attrs(&def.attrs, indent, &mut out);
        let kinds = self.kinds.clone();
        let mut hole = |t: &str| -> String {
            if t.starts_with('\'') && kinds.contains(&"lifetime") {
                self.holes.push(("lifetime", t.to_string()));
                format!("$x{}", self.holes.len() - 1)
            } else {
                t.to_string()
            }
        };
        let generics = print_params(&def.generics, true, &mut hole);
        let vis = self.hole("vis", def.vis.text().trim_end());
        let vis = if vis.is_empty() { vis } else { vis + " " };
        let name = self.hole("ident", &def.name);
        let keyword = match def.body {
            Body::Struct(_) => "struct",
            Body::Enum(_) => "enum",
            Body::Union(_) => "union",
        };
        let _ = write!(out, "{}{}{} {}{}", indent, vis, keyword, name, generics);
        let wh = def.where_clause();
        match &def.body {
            Body::Struct(fields) => match fields {
                Fields::Named(_) => {
                    out.push_str(&wh);
                    self.fields(fields, indent, &mut out);
                    out.push('\n');
                }
                Fields::Tuple(_) => {
                    self.fields(fields, indent, &mut out);
                    out.push_str(&wh);
                    out.push_str(";\n");
                }
                Fields::Unit => {
                    out.push_str(&wh);
                    out.push_str(";\n");
                }
            },
            Body::Union(fs) => {
                out.push_str(&wh);
                self.fields(&Fields::Named(fs.clone()), indent, &mut out);
                out.push('\n');
            }
            Body::Enum(vs) => {
                out.push_str(&wh);
                out.push_str(" {\n");
                for v in vs {
                    let inner = format!("{}    ", indent);
                    self.attrs(&v.attrs, &inner, &mut out);
                    let _ = write!(out, "{}{}", inner, v.name);
                    self.fields(&v.fields, &inner, &mut out);
                    if let Some(d) = v.discriminant {
                        let _ = write!(out, " = {}", d);
                    }
                    out.push_str(",\n");
                }
                let _ = writeln!(out, "{}}}", indent);
            }
        }
        out
    }
}
