//! Cutting a failing unit down while its failure stays: drop definitions, variants, fields,
//! attributes, attribute items, generic parameters, where predicates and macro fragments, and
//! simplify field types, one step at a time, keeping a step when the unit still fails with the
//! same signature. The candidates of one step are judged together in one crate.

use std::path::Path;

use crate::emit::Emitter;
use crate::judge::{self, Job, Toolchain};
use crate::known::Known;
use crate::lang::Derive;
use crate::model::*;

pub fn job_of(unit: &Unit, name: &str, derives: &[Derive]) -> Job {
    let e = Emitter::new(unit, derives).emit(name);
    Job { name: name.to_string(), text: e.text, refused: e.refused, unit: Some(unit.clone()) }
}

fn map_types(u: &mut Unit, f: &dyn Fn(&Ty) -> Option<Ty>) {
    fn go(t: &mut Ty, f: &dyn Fn(&Ty) -> Option<Ty>) {
        if let Some(n) = f(t) {
            *t = n;
            return;
        }
        match t {
            Ty::Option(x) | Ty::Vec(x) | Ty::Box(x) | Ty::Phantom(x, _) | Ty::Array(x, _) | Ty::Ref(_, x) => go(x, f),
            Ty::Map(k, v) => {
                go(k, f);
                go(v, f)
            }
            Ty::Tuple(ts) => ts.iter_mut().for_each(|t| go(t, f)),
            _ => {}
        }
    }
    for d in &mut u.defs {
        for fl in fields_mut(d) {
            go(&mut fl.ty, f);
        }
    }
}

fn fields_mut(d: &mut Def) -> Vec<&mut Field> {
    match &mut d.body {
        Body::Struct(fs) => fs.list_mut().map(|l| l.iter_mut().collect()).unwrap_or_default(),
        Body::Enum(vs) => vs.iter_mut().flat_map(|v| v.fields.list_mut().map(|l| l.iter_mut().collect::<Vec<_>>()).unwrap_or_default()).collect(),
        Body::Union(fs) => fs.iter_mut().collect(),
    }
}

/// Every attribute list of a definition: the container's, each variant's, each field's.
fn attr_lists(d: &mut Def) -> Vec<&mut Vec<Attr>> {
    let mut out: Vec<&mut Vec<Attr>> = vec![&mut d.attrs];
    match &mut d.body {
        Body::Struct(fs) => {
            if let Some(l) = fs.list_mut() {
                out.extend(l.iter_mut().map(|f| &mut f.attrs));
            }
        }
        Body::Enum(vs) => {
            for v in vs.iter_mut() {
                out.push(&mut v.attrs);
                if let Some(l) = v.fields.list_mut() {
                    out.extend(l.iter_mut().map(|f| &mut f.attrs));
                }
            }
        }
        Body::Union(fs) => out.extend(fs.iter_mut().map(|f| &mut f.attrs)),
    }
    out
}

fn n_attr_lists(d: &Def) -> usize {
    let mut d = d.clone();
    attr_lists(&mut d).len()
}

pub fn candidates(u: &Unit) -> Vec<Unit> {
    let mut out = Vec::new();
    let n = u.defs.len();
    // Definitions, with their uses made `u8`.
    for i in (0..n).filter(|_| n > 1) {
        let mut c = u.clone();
        c.defs.remove(i);
        map_types(&mut c, &|t| match t {
            Ty::Named(j, _) if *j == i => Some(Ty::Prim("u8")),
            Ty::Named(j, a) if *j > i => Some(Ty::Named(j - 1, a.clone())),
            _ => None,
        });
        out.push(c);
    }
    for di in 0..n {
        // Variants, fields.
        if let Body::Enum(vs) = &u.defs[di].body {
            for vi in 0..vs.len() {
                let mut c = u.clone();
                if let Body::Enum(vs) = &mut c.defs[di].body {
                    vs.remove(vi);
                }
                out.push(c);
            }
            for vi in 0..vs.len() {
                if !matches!(vs[vi].fields, Fields::Unit) {
                    let mut c = u.clone();
                    if let Body::Enum(vs) = &mut c.defs[di].body {
                        vs[vi].fields = Fields::Unit;
                    }
                    out.push(c);
                }
            }
        }
        let nf = u.defs[di].all_fields().len();
        for fi in 0..nf {
            let mut c = u.clone();
            let mut k = 0;
            let drop = |l: &mut Vec<Field>, k: &mut usize| {
                if fi >= *k && fi < *k + l.len() {
                    l.remove(fi - *k);
                    *k = usize::MAX / 2;
                } else {
                    *k += l.len();
                }
            };
            match &mut c.defs[di].body {
                Body::Struct(fs) => {
                    if let Some(l) = fs.list_mut() {
                        drop(l, &mut k)
                    }
                }
                Body::Enum(vs) => {
                    for v in vs.iter_mut() {
                        if let Some(l) = v.fields.list_mut() {
                            drop(l, &mut k)
                        }
                    }
                }
                Body::Union(l) => drop(l, &mut k),
            }
            out.push(c);
        }
        // Attributes and their items.
        let lists = n_attr_lists(&u.defs[di]);
        for li in 0..lists {
            let len = {
                let mut d = u.defs[di].clone();
                let ls = attr_lists(&mut d);
                ls[li].clone()
            };
            for ai in 0..len.len() {
                let mut c = u.clone();
                attr_lists(&mut c.defs[di])[li].remove(ai);
                out.push(c);
                if let Attr::Korvu(items) = &len[ai] {
                    if items.len() > 1 {
                        for ii in 0..items.len() {
                            let mut c = u.clone();
                            if let Attr::Korvu(items) = &mut attr_lists(&mut c.defs[di])[li][ai] {
                                items.remove(ii);
                            }
                            out.push(c);
                        }
                    }
                    for (ii, it) in items.iter().enumerate() {
                        if let Item::List(k, sub) = it {
                            for si in 0..sub.len() {
                                let mut c = u.clone();
                                if let Attr::Korvu(items) = &mut attr_lists(&mut c.defs[di])[li][ai] {
                                    if let Item::List(_, s) = &mut items[ii] {
                                        s.remove(si);
                                    }
                                }
                                let _ = k;
                                out.push(c);
                            }
                        }
                    }
                }
            }
        }
        // Generic parameters, made concrete where they were used.
        for (pi, p) in u.defs[di].generics.iter().enumerate() {
            let mut c = u.clone();
            c.defs[di].generics.remove(pi);
            let name = p.name().to_string();
            let d = &mut c.defs[di];
            d.where_preds.retain(|w| !w.starts_with(&name) && !w.contains(&format!("'{}", name)));
            for q in d.generics.iter_mut() {
                if let Param::Type(_, b, _) | Param::Lifetime(_, b) = q {
                    b.retain(|x| x.trim_start_matches('\'') != name);
                }
            }
            let mut single = Unit { seed: 0, defs: vec![d.clone()] };
            let nm = name.clone();
            map_types(&mut single, &|t| match t {
                Ty::Param(q) | Ty::Assoc(q) if *q == nm => Some(Ty::Prim("u8")),
                Ty::RefStr(l) if *l == nm => Some(Ty::RefStr("static".into())),
                Ty::RefBytes(l) if *l == nm => Some(Ty::RefBytes("static".into())),
                Ty::Cow(l, o) if *l == nm => Some(Ty::Cow("static".into(), o.clone())),
                Ty::Ref(l, x) if *l == nm => Some(Ty::Ref("static".into(), x.clone())),
                Ty::Array(x, len) if *len == nm => Some(Ty::Array(x.clone(), "2".into())),
                Ty::Named(j, a) if a.iter().any(|x| x.trim_start_matches('\'') == nm) => Some(Ty::Named(
                    *j,
                    a.iter()
                        .map(|x| if x.trim_start_matches('\'') == nm { if x.starts_with('\'') { "'static".into() } else if matches!(p, Param::Const(..)) { "2".into() } else { "u8".into() } } else { x.clone() })
                        .collect(),
                )),
                _ => None,
            });
            c.defs[di] = single.defs.remove(0);
            out.push(c);
        }
        for (pi, p) in u.defs[di].generics.iter().enumerate() {
            if let Param::Type(_, b, _) | Param::Lifetime(_, b) = p {
                if !b.is_empty() {
                    let mut c = u.clone();
                    if let Param::Type(_, b, _) | Param::Lifetime(_, b) = &mut c.defs[di].generics[pi] {
                        b.clear();
                    }
                    out.push(c);
                }
            }
            if let Param::Type(_, _, Some(_)) | Param::Const(_, _, Some(_)) = p {
                let mut c = u.clone();
                if let Param::Type(_, _, d) = &mut c.defs[di].generics[pi] {
                    *d = None;
                }
                if let Param::Const(_, _, d) = &mut c.defs[di].generics[pi] {
                    *d = None;
                }
                out.push(c);
            }
        }
        for fi in 0..nf {
            let mut c = u.clone();
            let mut d = c.defs[di].clone();
            if let Some(f) = fields_mut(&mut d).into_iter().nth(fi) {
                if f.vis != Vis::Private {
                    f.vis = Vis::Private;
                    c.defs[di] = d;
                    out.push(c);
                }
            }
        }
        for wi in 0..u.defs[di].where_preds.len() {
            let mut c = u.clone();
            c.defs[di].where_preds.remove(wi);
            out.push(c);
        }
        for hi in 0..u.defs[di].holes.len() {
            let mut c = u.clone();
            c.defs[di].holes.remove(hi);
            out.push(c);
        }
        if u.defs[di].vis != Vis::Private {
            let mut c = u.clone();
            c.defs[di].vis = Vis::Private;
            out.push(c);
        }
        // Field types made simpler.
        for fi in 0..nf {
            let ty = u.defs[di].all_fields()[fi].ty.clone();
            let mut simpler = Vec::new();
            if ty != Ty::Prim("u8") {
                simpler.push(Ty::Prim("u8"));
            }
            match &ty {
                Ty::Option(x) | Ty::Vec(x) | Ty::Box(x) | Ty::Array(x, _) | Ty::Ref(_, x) => simpler.push((**x).clone()),
                Ty::Map(_, v) => simpler.push((**v).clone()),
                Ty::Tuple(ts) => simpler.extend(ts.iter().cloned()),
                _ => {}
            }
            for s in simpler {
                let mut c = u.clone();
                let mut d = c.defs[di].clone();
                *fields_mut(&mut d).into_iter().nth(fi).map(|f| &mut f.ty).unwrap() = s;
                c.defs[di] = d;
                out.push(c);
            }
        }
    }
    out
}

/// The unit cut down as far as its failure (`signature`) stays.
/// `keep` is what every step must keep true (for a known fault: that its entry still applies, so
/// the cut does not drift into another failure with the same signature).
#[allow(clippy::too_many_arguments)]
pub fn reduce(tc: &Toolchain, unit: &Unit, derives: &[Derive], signature: &str, run: bool, known: &Known, keep: &dyn Fn(&Unit) -> bool, dir: &Path) -> Unit {
    let mut cur = unit.clone();
    let mut round = 0;
    loop {
        round += 1;
        let cands: Vec<Unit> = candidates(&cur).into_iter().filter(|c| keep(c)).collect();
        if cands.is_empty() || round > 400 {
            return cur;
        }
        let mut found = None;
        for (ci, chunk) in cands.chunks(32).enumerate() {
            let jobs: Vec<Job> = chunk.iter().enumerate().map(|(i, u)| job_of(u, &format!("c{}", i), derives)).collect();
            let outs = judge::judge(tc, &jobs, &dir.join(format!("r{}-{}", round, ci)), run, known);
            if let Some(k) = outs.iter().position(|o| o.signature() == signature) {
                found = Some(chunk[k].clone());
                break;
            }
        }
        match found {
            Some(u) => cur = u,
            None => return cur,
        }
        let _ = std::fs::remove_dir_all(dir.join(format!("r{}-0", round)));
    }
}
