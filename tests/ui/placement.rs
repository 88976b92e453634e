// Container keywords on an item they do not fit: the message points at the field list when the
// shape of the fields is what is wrong, at the item's keyword when the kind of item is.
#[derive(korvu_derive::Serialize)]
#[korvu(default)]
pub struct Tuple(u8, u16);

#[derive(korvu_derive::Serialize)]
#[korvu(tag = "t")]
pub struct Newtype(u8);

#[derive(korvu_derive::Serialize)]
#[korvu(untagged, content = "c")]
pub struct Braced {
    pub a: u8,
}

#[derive(korvu_derive::Serialize)]
#[korvu(field_identifier)]
pub struct NotAnEnum {
    pub a: u8,
}

// A unit struct has no field list to point at: the message falls on the derive.
#[derive(korvu_derive::Serialize)]
#[korvu(default = "make")]
pub struct Unit;

pub fn make() -> Unit {
    Unit
}
