#[korvu(tag = "type", content = "c", remote = "other::E", crate = "k")]
#[repr(C, packed)]
enum E<T> {
    #[korvu(rename(serialize = "a"), alias = "b")]
    A,
    B(#[korvu(skip_serializing)] T),
    C(u8, Box<dyn Fn(u8) -> u8 + Send>),
    #[korvu(serialize_with = "w", skip_deserializing)]
    D { x: fn(&'static str) -> !, y: impl Sized },
    F = 3,
}
