// Deserializing is refused for a struct whose last field is a slice, over the whole definition,
// and for a lifetime parameter named 'de, over that lifetime (unless a field borrows 'static,
// which stands in for 'de).
#[derive(korvu_derive::Deserialize)]
pub struct Packet {
    pub len: u8,
    pub data: [u8],
}

#[derive(korvu_derive::Deserialize)]
pub struct Frame(u8, [u8]);

#[derive(korvu_derive::Deserialize)]
pub struct Named<'a, 'de> {
    pub a: &'a str,
    pub b: &'de str,
}

#[derive(korvu_derive::Deserialize)]
pub struct Static<'de> {
    pub a: &'static str,
    pub b: std::marker::PhantomData<&'de ()>,
}

// Both at once, after the attribute's own error.
#[derive(korvu_derive::Deserialize)]
#[korvu(unknown)]
pub struct Both<'de>(&'de str, [u8]);
