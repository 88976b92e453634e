#[korvu(untagged, field_identifier)]
union U { a: u8, b: ::core::mem::ManuallyDrop<String> }
#[korvu(variant_identifier)]
enum V { r#A, B(..), C = 1 << 2 }
