// Unions cannot be derived: the container attributes are still read and reported first, then the
// one message about the union, over the whole definition.
#[derive(korvu_derive::Serialize)]
#[korvu(untagged)]
pub union Bits {
    pub int: u32,
    pub float: f32,
}
