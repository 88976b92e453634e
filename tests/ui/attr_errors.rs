// Every bad attribute of one definition is reported in one expansion, in the order the derive
// reads them: the container's, then each variant's followed by its fields', in source order. A
// repeated keyword is reported at its second occurrence, a value that is not a string at the
// literal, an unknown keyword at its path.
#[derive(korvu_derive::Serialize)]
#[korvu(deny_unknown_fields, colour = "red")]
#[korvu(deny_unknown_fields)]
pub enum Shape {
    #[korvu(rename = 1)]
    Circle {
        #[korvu(skip_serializing, skip_serializing)]
        radius: u8,
        #[korvu(frobnicate)]
        centre: u8,
    },
    #[korvu(alias = "sq", korvu::skip)]
    Square(#[korvu(rename = b"side")] u8),
    #[korvu("tri")]
    Triangle(#[korvu(default(x))] u8),
}
