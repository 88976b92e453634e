#[$(doc = "Written by a macro.")] #[$(korvu(rename = $("f"), tag = $("t")))] $(pub(crate))
struct Fragments<$('a): $('b), $('b), T: $(Clone) + $('a)> where T: $(std::fmt::Debug), $('a): $('b) {
    #[korvu(rename = $("x"), skip_serializing_if = $($("Option::is_none")))] $(pub) x: Option<&$('a) str>,
    $() y: Vec<$(T)>,
    z: [u8; $(3)],
    w: Bytes<$({ 1 + 1 }), $(-1)>,
}
